// Every command, service operation and event between the page and the core, with its types.
// Adding a row here is the only way to make a new call or event reachable from the page.

/** What the page tells the tray icon. */
export interface TrayStatus {
  watching: boolean;
  /** Whole number from 0 to 4294967295. */
  sessionCount: number;
  signedIn: boolean;
  /** Failed downloads are listed: the tray shows its problem glyph. */
  problem?: boolean;
  /** The session is kept while the backend cannot be reached. */
  waitingForNetwork?: boolean;
  /** The saved settings are complete enough for the tray's "Start watching". */
  canStart?: boolean;
  /** Watching is paused until then (ms since 1970); absent when not paused. */
  pausedUntil?: number;
}

/** What kind of thing went wrong in the core, for deciding without reading the message. */
export type CoreErrorCode =
  | 'failed'
  | 'invalid_argument'
  | 'cancelled'
  | 'network'
  | 'http_status'
  | 'incomplete'
  | 'empty'
  | 'disk'
  | 'folder_missing'
  | 'internal';

/**
 * How the core answers a failed call: the message shown to the user, its kind, and the server's
 * status for `http_status`. The bridge relays it as the rejection's Error (`code`, `status`).
 */
export interface CoreFailure {
  message: string;
  code: CoreErrorCode;
  status?: number;
}

/** Argument object of `download_remote_file`. An absent key and null mean the same. */
export interface DownloadArgs {
  localPath: string;
  downloadUrl: string;
  authMode: 'proxied' | 'direct';
  accessToken?: string | null;
  serverUrl?: string | null;
  apiKey?: string | null;
  /** Size from the storage listing; 0 or less means unknown. Must be a whole number. */
  expectedSize?: number | null;
  /** The chosen local folder: links up to it are followed, none below it. */
  localRoot?: string | null;
}

/**
 * Answer of `download_remote_file` (a failure: `cancelled`, `network` and `incomplete` may pass by
 * themselves, `http_status` carries the status): set when a local file the program had not written was kept aside. */
export type DownloadResult = null | { localCopyPath: string };

/** Payload of "download-progress": at most four a second per running download. */
export interface DownloadProgress {
  localPath: string;
  received: number;
  total: number | null;
}

/** Payload of "memberstack-oauth-message". */
export interface OAuthMessage {
  data: unknown;
  origin: string;
}

type NoArgs = Record<string, never>;

/** Header list as the core's HTTP client carries it: order and repeats are kept. */
export type HeaderList = [string, string][];

export interface HttpRequestArgs {
  /** Chosen by the page; `http.cancel` with the same id ends the request. */
  requestId: string;
  method: string;
  url: string;
  headers: HeaderList;
  body: string | null;
  /** The digest of an answer the page already holds: an equal answer then comes without its body. */
  knownDigest?: string | null;
  /** The page reads the body as JSON: a body that is one well-formed JSON value then comes as `json`. */
  json?: boolean;
}

export interface HttpResponseData {
  status: number;
  statusText: string;
  /** The address that answered, after redirects. */
  url: string;
  headers: HeaderList;
  /** The body as UTF-8 text; empty when `unchanged`, absent when it came as `json`. */
  body?: string;
  /**
   * The body's value, when the request asked for `json` and the body was one well-formed JSON
   * value: parsed once, with the answer, instead of again from `body`.
   */
  json?: unknown;
  /** SHA-256 of the body's bytes, in hex. */
  digest?: string;
  /** The body's digest equals the `knownDigest` of the request, so the body was left out. */
  unchanged?: boolean;
}

export type NotificationPermission = 'granted' | 'denied' | 'default';

export interface NotifyArgs {
  title: string;
  body?: string;
  /** An absolute local path: the notification then offers "Show in folder". */
  path?: string;
}

export type CloseBehavior = 'hide' | 'quit';

export interface WindowSize {
  width: number;
  height: number;
}

/** The top-left corner of a window's frame, in logical pixels. */
export interface WindowPosition {
  x: number;
  y: number;
}

/** A screen rectangle in logical pixels. */
export interface ScreenArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What a JSON document can hold. */
export type JsonValue =
  null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** Answer of opening or reloading a store file. */
export interface StoreLoadResult {
  /** The file could not be read; it was kept aside and the store starts empty. */
  damaged: boolean;
}

type StorePath = { path: string };
type StoreKey = { path: string; key: string };

interface Row<A, R> {
  args: A;
  result: R;
}

export interface CoreCommands {
  download_remote_file: Row<DownloadArgs, DownloadResult>;
  /** True when a queued or running download of the path was cancelled. */
  cancel_download: Row<{ localPath: string }, boolean>;
  /** `localRoot`: the chosen folder; links up to it are followed, none below it. */
  ensure_directory: Row<{ path: string; localRoot?: string }, null>;
  write_downloaded_file: Row<{ path: string; dataBase64: string; localRoot?: string }, null>;
  play_notification_sound: Row<NoArgs, null>;
  open_external_url: Row<{ url: string }, null>;
  open_oauth_popup: Row<{ url: string }, null>;
  focus_oauth_popup: Row<NoArgs, null>;
  hide_oauth_popup: Row<NoArgs, null>;
  start_watch_heartbeat: Row<{ intervalMs?: number | null }, null>;
  stop_watch_heartbeat: Row<NoArgs, null>;
  update_tray_menu: Row<TrayStatus, null>;
  /** Sets the login start when `enabled` is given; answers whether the program starts at login. */
  start_at_login: Row<{ enabled?: boolean | null }, boolean>;
  /** What closing the main window does: hide it to the tray, or end the program. */
  get_close_behavior: Row<NoArgs, CloseBehavior>;
  /** Opens a file or folder inside `root` (the chosen local folder) with the desktop's default application. */
  open_local_path: Row<{ path: string; root: string }, null>;
  /** Shows a file inside `root` selected in the file manager, or opens its folder. */
  show_in_folder: Row<{ path: string; root: string }, null>;

  'app.getVersion': Row<NoArgs, string>;
  'app.getName': Row<NoArgs, string>;
  'app.getIdentifier': Row<NoArgs, string>;

  'store.load': Row<StorePath, StoreLoadResult>;
  'store.get': Row<StoreKey, JsonValue>;
  'store.set': Row<StoreKey & { value: unknown }, null>;
  'store.has': Row<StoreKey, boolean>;
  'store.delete': Row<StoreKey, boolean>;
  'store.clear': Row<StorePath, null>;
  'store.reset': Row<StorePath, null>;
  'store.keys': Row<StorePath, string[]>;
  'store.values': Row<StorePath, JsonValue[]>;
  'store.entries': Row<StorePath, [string, JsonValue][]>;
  'store.length': Row<StorePath, number>;
  'store.reload': Row<StorePath, StoreLoadResult>;
  'store.save': Row<StorePath, null>;
  /** Sets one member of the object at `key`, on the disk before it answers, without a save. */
  'store.setMember': Row<StoreKey & { member: string; value: unknown }, null>;

  'credentials.get': Row<NoArgs, string | null>;
  'credentials.set': Row<{ secret: string }, null>;
  'credentials.delete': Row<NoArgs, null>;

  'http.fetch': Row<HttpRequestArgs, HttpResponseData>;
  'http.cancel': Row<{ requestId: string }, null>;

  'notification.isPermissionGranted': Row<NoArgs, boolean>;
  'notification.requestPermission': Row<NoArgs, NotificationPermission>;
  'notification.notify': Row<NotifyArgs, null>;

  'dialog.open': Row<
    { title?: string; directory: boolean; multiple: boolean; defaultPath?: string },
    string | null
  >;
  'dialog.message': Row<
    { title?: string; message: string; kind?: 'info' | 'warning' | 'error' },
    null
  >;
  'dialog.save': Row<{ title?: string; defaultPath?: string }, string | null>;

  'window.innerSize': Row<NoArgs, WindowSize>;
  'window.outerSize': Row<NoArgs, WindowSize>;
  'window.setSize': Row<WindowSize, null>;
  'window.position': Row<NoArgs, WindowPosition>;
  /** A request: windowing systems that keep places to themselves ignore it. */
  'window.move': Row<WindowPosition, null>;
  'window.isMaximized': Row<NoArgs, boolean>;
  /** The work area of the monitor the main window is on. */
  'window.workArea': Row<NoArgs, ScreenArea>;
  'window.unmaximize': Row<NoArgs, null>;
  'window.show': Row<NoArgs, null>;
  'window.hide': Row<NoArgs, null>;
  'window.setFocus': Row<NoArgs, null>;
  /** Forgets the pages' storage, cookies and caches, in memory and on disk; answers once they are gone. */
  'window.clearSiteData': Row<NoArgs, null>;
}

export interface CoreEvents {
  'watch-heartbeat': null;
  'tray-menu-open': null;
  'tray-stop-request': null;
  /** Start watching with the saved settings, or end a pause. */
  'tray-start-request': null;
  /** Pause watching until then (ms since 1970). */
  'tray-pause-request': { until: number };
  /** The user closed the main window and it was hidden: the program keeps watching from the tray. */
  'main-window-hidden': null;
  'memberstack-oauth-message': OAuthMessage;
  'memberstack-oauth-cancelled': null;
  'window-focus-changed': { focused: boolean };
  'window-resized': WindowSize;
  'window-moved': WindowPosition;
  'network-changed': { online: boolean };
  'download-progress': DownloadProgress;
}

export type CommandName = keyof CoreCommands;
export type CommandArgs<K extends CommandName> = CoreCommands[K]['args'];
export type CommandResult<K extends CommandName> = CoreCommands[K]['result'];
export type EventName = keyof CoreEvents;
export type EventPayload<E extends EventName> = CoreEvents[E];

type RequiredKeys<T> = {
  [K in keyof T]-?: string extends K ? never : Partial<Pick<T, K>> extends Pick<T, K> ? never : K;
}[keyof T];

/** The argument object may be left out exactly when none of its keys is required. */
export type ArgsParam<K extends CommandName> = [RequiredKeys<CommandArgs<K>>] extends [never]
  ? [args?: CommandArgs<K>]
  : [args: CommandArgs<K>];
