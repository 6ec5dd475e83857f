// The page's one handle on the core. Everything outside this folder imports from here only.

export { CORE_ABSENT_MESSAGE, emit, invoke, isCorePresent, listen } from './core';
export { buildConfig } from './config';
export type { BuildConfig, BuildFlavor } from './build-config';
export type {
  CommandArgs,
  CommandName,
  CommandResult,
  CoreCommands,
  CoreEvents,
  DownloadArgs,
  EventName,
  EventPayload,
  OAuthMessage,
  TrayStatus,
} from './contract';
