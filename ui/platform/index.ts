// The page's one handle on the core. Everything outside this folder imports from here only.

export { CORE_ABSENT_MESSAGE, CoreError, emit, invoke, isCorePresent, listen } from './core';
export { buildConfig } from './config';
export { KeyValueStore } from './store';
export { credentials } from './credentials';
export { httpFetch, type HttpRequest } from './http';
export { isPermissionGranted, requestPermission, sendNotification } from './notifications';
export {
  messageDialog,
  openDialog,
  saveDialog,
  type MessageDialogOptions,
  type OpenDialogOptions,
  type SaveDialogOptions,
} from './dialogs';
export { appWindow } from './window';
export { closeBehavior, openLocalPath, showInFolder, startAtLogin } from './desktop';
export { onNetworkChanged } from './network';
export type { BuildConfig, BuildFlavor } from './build-config';
export type {
  CloseBehavior,
  CommandArgs,
  CommandName,
  CommandResult,
  CoreCommands,
  CoreErrorCode,
  CoreFailure,
  CoreEvents,
  DownloadArgs,
  DownloadProgress,
  DownloadResult,
  EventName,
  EventPayload,
  HeaderList,
  HttpRequestArgs,
  HttpResponseData,
  JsonValue,
  NotificationPermission,
  NotifyArgs,
  OAuthMessage,
  ScreenArea,
  StoreLoadResult,
  TrayStatus,
  WindowPosition,
  WindowSize,
} from './contract';
