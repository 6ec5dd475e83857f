// Every command, service operation and event between the page and the core, with its types.
// Adding a row here is the only way to make a new call or event reachable from the page.

/** What the page tells the tray icon. */
export interface TrayStatus {
  watching: boolean;
  /** Whole number from 0 to 4294967295. */
  sessionCount: number;
  signedIn: boolean;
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
}

/** Payload of "memberstack-oauth-message". */
export interface OAuthMessage {
  data: unknown;
  origin: string;
}

type NoArgs = Record<string, never>;

interface Row<A, R> {
  args: A;
  result: R;
}

export interface CoreCommands {
  download_remote_file: Row<DownloadArgs, null>;
  ensure_directory: Row<{ path: string }, null>;
  write_downloaded_file: Row<{ path: string; dataBase64: string }, null>;
  play_notification_sound: Row<NoArgs, null>;
  open_external_url: Row<{ url: string }, null>;
  open_oauth_popup: Row<{ url: string }, null>;
  focus_oauth_popup: Row<NoArgs, null>;
  hide_oauth_popup: Row<NoArgs, null>;
  start_watch_heartbeat: Row<{ intervalMs?: number | null }, null>;
  stop_watch_heartbeat: Row<NoArgs, null>;
  update_tray_menu: Row<TrayStatus, null>;

  'app.getVersion': Row<NoArgs, string>;
  'app.getName': Row<NoArgs, string>;
  'app.getIdentifier': Row<NoArgs, string>;
}

export interface CoreEvents {
  'watch-heartbeat': null;
  'tray-menu-open': null;
  'tray-stop-request': null;
  'memberstack-oauth-message': OAuthMessage;
  'memberstack-oauth-cancelled': null;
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
