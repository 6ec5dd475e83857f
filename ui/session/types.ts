/** The signed-in storage session. Persisted whole, as its JSON text, in the credential store. */
export interface Session {
  accessToken: string;
  /** Milliseconds since 1970-01-01 UTC. */
  expiresAt: number;
  authType: 'proxied';
  serverUrl: string;
  username: string;
  memberId: string;
  email: string;
  memberstackToken: string;
  directApiKey?: string;
}

export interface WatchSettings {
  watchFolder: string;
  localFolder: string;
  playSound: boolean;
  showAlerts: boolean;
  watching: boolean;
  /** Also download files that arrived while not watching; absent means off. */
  catchUp?: boolean;
  /** Also watch the folders below the watch folder, recreated locally; absent means off. */
  includeSubfolders?: boolean;
  /** Members written by other versions are carried along unchanged. */
  [other: string]: unknown;
}

/**
 * Remote path to the size at which the file was last handled; -1 marks a file handled without a
 * size, which is never fetched again. Iteration order is insertion order.
 */
export type SeenMap = Map<string, number>;
