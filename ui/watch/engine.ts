import { invoke, listen, type DownloadArgs } from '../platform';
import {
  BackendUnreachableError,
  seenScope,
  SessionInvalidatedError,
  type SeenMap,
  type Session,
  type SettingsStore,
  type WatchSettings,
} from '../session';
import { isFolderEntry, type RemoteEntry, type StorageClient } from '../storage';
import { notifyDownloaded } from './alerts';
import { makeFailure, type DownloadFailure } from './failures';
import { localTargetPath, NO_LOCAL_FOLDER } from './local-path';
import { runLimited } from './run-limited';

export const HEARTBEAT_INTERVAL_MS = 5000;
/** Polls in a row that must show a new file with the same positive size before it is fetched. */
export const STABLE_POLLS = 2;
export const MAX_PARALLEL_DOWNLOADS = 4;
export const WATCH_FOLDER_ROW = 'Watch folder';

const TRANSIENT_MARKERS = [
  'error decoding response body',
  'could not read file data',
  'incomplete download',
  'network error',
];

/** One completed download. */
export interface DownloadRecord {
  name: string;
  path: string;
  at: number;
}

export interface WatchCallbacks {
  onDownload(record: DownloadRecord): void;
  onFailure(failure: DownloadFailure): void;
  /** The number of files (not folders) in the watch folder, after every listing of a poll. */
  onPoll(fileCount: number): void;
}

export interface PendingFile {
  size: number;
  stableCount: number;
}

export interface WatchEngineDeps {
  storage: Pick<StorageClient, 'listFolder' | 'buildDownloadRequest'>;
  store: Pick<SettingsStore, 'loadSeen' | 'saveSeen'>;
  /** Defaults to the core's `download_remote_file`. */
  download?: (args: DownloadArgs) => Promise<unknown>;
  /** Defaults to the sound and desktop notification. */
  notify?: (fileName: string, settings: WatchSettings) => Promise<void>;
  now?: () => number;
  warn?: (line: string) => void;
}

/** A file never handled, or larger than when it was last handled; never one recorded as -1. */
export function isNewOrGrown(file: Pick<RemoteEntry, 'path' | 'size'>, seen: SeenMap): boolean {
  const known = seen.get(file.path);
  if (known === undefined) return true;
  if (known === -1) return false;
  return file.size > known;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return 'Unknown error';
}

/**
 * Watches one storage folder for one run of watching: lists it at every heartbeat, waits until
 * new files stop changing, has the core download them and remembers them as seen.
 */
export class WatchEngine {
  readonly session: Session;
  settings: WatchSettings;
  readonly seen: SeenMap = new Map();
  readonly pending = new Map<string, PendingFile>();

  readonly #callbacks: WatchCallbacks;
  readonly #storage: WatchEngineDeps['storage'];
  readonly #store: WatchEngineDeps['store'];
  readonly #download: (args: DownloadArgs) => Promise<unknown>;
  readonly #notify: (fileName: string, settings: WatchSettings) => Promise<void>;
  readonly #now: () => number;
  readonly #warn: (line: string) => void;

  #polling = false;
  #stopped = false;
  // Until the first listing has been absorbed as existing files, every tick retries that instead
  // of polling, so that a start that failed never downloads the folder's old files.
  #baselineDone = false;
  #unlistenHeartbeat: (() => void) | undefined;
  #fallbackTimer: ReturnType<typeof setInterval> | undefined;

  constructor(
    session: Session,
    settings: WatchSettings,
    callbacks: WatchCallbacks,
    deps: WatchEngineDeps,
  ) {
    this.session = session;
    this.settings = settings;
    this.#callbacks = callbacks;
    this.#storage = deps.storage;
    this.#store = deps.store;
    this.#download = deps.download ?? ((args) => invoke('download_remote_file', args));
    this.#notify = deps.notify ?? notifyDownloaded;
    this.#now = deps.now ?? Date.now;
    this.#warn = deps.warn ?? ((line) => console.warn(line));
  }

  get polling(): boolean {
    return this.#polling;
  }

  get stopped(): boolean {
    return this.#stopped;
  }

  /**
   * Absorbs the files already in the folder, then follows the heartbeat. Never rejects: a failed
   * baseline is reported as a "Watch folder" row and retried at the next tick.
   */
  async start(): Promise<void> {
    if (this.#stopped) return;
    this.#polling = true;
    try {
      await this.#baseline();
    } catch (error) {
      if (!this.#stopped) this.#reportPollFailure(error);
    } finally {
      this.#polling = false;
    }
    if (this.#stopped) return;

    await this.stopHeartbeat();
    if (this.#stopped) return;
    this.#unlistenHeartbeat = listen('watch-heartbeat', () => {
      void this.pollOnce();
    });
    try {
      await invoke('start_watch_heartbeat', { intervalMs: HEARTBEAT_INTERVAL_MS });
    } catch (error) {
      if (this.#stopped) return;
      this.#warn(
        `[watcher] native heartbeat failed, a local timer takes over: ${messageOf(error)}`,
      );
      this.startFallbackTimer();
      void this.pollOnce();
    }
  }

  /** Ends the run at once; a poll under way still finishes and reports. */
  stop(): void {
    this.#stopped = true;
    void this.stopHeartbeat();
    this.pending.clear();
  }

  pollNow(): Promise<void> {
    return this.#stopped ? Promise.resolve() : this.pollOnce();
  }

  updateSettings(settings: WatchSettings): void {
    this.settings = settings;
  }

  async stopHeartbeat(): Promise<void> {
    this.#unlistenHeartbeat?.();
    this.#unlistenHeartbeat = undefined;
    if (this.#fallbackTimer !== undefined) clearInterval(this.#fallbackTimer);
    this.#fallbackTimer = undefined;
    await invoke('stop_watch_heartbeat').catch(() => undefined);
  }

  startFallbackTimer(): void {
    if (this.#fallbackTimer !== undefined) clearInterval(this.#fallbackTimer);
    this.#fallbackTimer = setInterval(() => {
      void this.pollOnce();
    }, HEARTBEAT_INTERVAL_MS);
  }

  /** One poll; a tick that comes while one is under way is dropped. */
  async pollOnce(): Promise<void> {
    if (this.#polling) return;
    this.#polling = true;
    try {
      if (this.#baselineDone) await this.#poll();
      else await this.#baseline();
    } catch (error) {
      this.#reportPollFailure(error);
    } finally {
      this.#polling = false;
    }
  }

  async #baseline(): Promise<void> {
    const { watchFolder } = this.settings;
    const scope = seenScope(this.session.serverUrl, watchFolder);
    const seen = await this.#store.loadSeen(scope);
    if (this.#stopped) return;
    this.pending.clear();
    const entries = await this.#storage.listFolder(this.session, watchFolder);
    if (this.#stopped) return;
    for (const entry of entries) {
      if (isFolderEntry(entry) || seen.has(entry.path)) continue;
      seen.set(entry.path, entry.size >= 0 ? entry.size : -1);
    }
    this.seen.clear();
    for (const [path, size] of seen) this.seen.set(path, size);
    await this.#store.saveSeen(scope, this.seen);
    this.#baselineDone = true;
  }

  async #poll(): Promise<void> {
    const entries = await this.#storage.listFolder(this.session, this.settings.watchFolder);
    const files = entries.filter((entry) => !isFolderEntry(entry));
    this.#callbacks.onPoll(files.length);

    const ready: RemoteEntry[] = [];
    // Only files that are new or grown can keep a pending entry, so only they are remembered.
    const waitingNow = new Set<string>();
    for (const file of files) {
      const { path, size } = file;
      if (!isNewOrGrown(file, this.seen)) {
        this.pending.delete(path);
        continue;
      }
      waitingNow.add(path);
      if (!(size > 0)) continue;
      const waiting = this.pending.get(path);
      if (waiting === undefined || waiting.size !== size) {
        this.pending.set(path, { size, stableCount: 1 });
        continue;
      }
      const stableCount = waiting.stableCount + 1;
      this.pending.set(path, { size, stableCount });
      if (stableCount >= STABLE_POLLS) ready.push(file);
    }
    for (const path of this.pending.keys()) {
      if (!waitingNow.has(path)) this.pending.delete(path);
    }
    if (ready.length === 0) return;

    const scope = seenScope(this.session.serverUrl, this.settings.watchFolder);
    await runLimited(ready, MAX_PARALLEL_DOWNLOADS, async (file) => {
      const failure = await this.downloadOne(file);
      if (failure === undefined) this.pending.delete(file.path);
      else this.#callbacks.onFailure(failure);
    });
    await this.#store.saveSeen(scope, this.seen);
  }

  /** One download attempt: nothing when it worked (or was only a passing fault), else its row. */
  async downloadOne(file: RemoteEntry): Promise<DownloadFailure | undefined> {
    const { name, path, size } = file;
    const rowName = name === '' ? path : name;
    const { localFolder } = this.settings;
    if (typeof localFolder !== 'string' || localFolder.trim() === '') {
      return makeFailure(rowName, path, NO_LOCAL_FOLDER, this.#now());
    }
    try {
      const localPath = localTargetPath(localFolder, name);
      const request = await this.#storage.buildDownloadRequest(this.session, path);
      await this.#download({
        localPath,
        downloadUrl: request.url,
        authMode: request.mode,
        accessToken: request.mode === 'proxied' ? request.accessToken : null,
        serverUrl: request.serverUrl,
        apiKey: request.mode === 'direct' ? request.apiKey : null,
        expectedSize: size > 0 ? size : null,
      });
      this.seen.set(path, size > 0 ? size : -1);
      this.#callbacks.onDownload({ name, path, at: this.#now() });
      await this.#notify(name, this.settings);
      return undefined;
    } catch (error) {
      // Both are told by the shell: the sign-out, or the wait for the network.
      if (error instanceof SessionInvalidatedError || error instanceof BackendUnreachableError) {
        return undefined;
      }
      this.pending.set(path, { size, stableCount: 0 });
      const message = messageOf(error);
      const lower = message.toLowerCase();
      if (TRANSIENT_MARKERS.some((marker) => lower.includes(marker))) {
        this.#warn(`[watcher] transient download failure for ${name}: ${message}`);
        return undefined;
      }
      return makeFailure(rowName, path, message, this.#now());
    }
  }

  #reportPollFailure(error: unknown): void {
    if (error instanceof SessionInvalidatedError || error instanceof BackendUnreachableError)
      return;
    const message = error instanceof Error ? error.message : 'Poll failed';
    this.#callbacks.onFailure(
      makeFailure(WATCH_FOLDER_ROW, this.settings.watchFolder, message, this.#now()),
    );
  }
}
