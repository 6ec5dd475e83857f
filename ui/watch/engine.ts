import { invoke, listen, type DownloadArgs, type DownloadProgress } from '../platform';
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
import { AlertBatcher, deliverAlerts, type Alert } from './alerts';
import { makeFailure, type DownloadFailure } from './failures';
import { localTargetPath, NO_LOCAL_FOLDER } from './local-path';
import { progressed, startedTransfer, type Transfer } from './transfers';

export const HEARTBEAT_INTERVAL_MS = 5000;
/** Polls in a row that must show a new file with the same positive size before it is fetched. */
export const STABLE_POLLS = 2;
export const MAX_PARALLEL_DOWNLOADS = 4;
export const WATCH_FOLDER_ROW = 'Watch folder';
/** The core's answer to a download that was cancelled. */
export const CANCELLED_TEXT = 'Download cancelled';
/** How often, at most, a quiet run records when it last had the whole folder in view. */
export const WATCHED_MARK_INTERVAL_MS = 60_000;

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
  /** The running downloads, whenever one starts, moves on or ends. */
  onTransfers?(transfers: readonly Transfer[]): void;
}

export interface PendingFile {
  size: number;
  stableCount: number;
}

export interface WatchEngineDeps {
  storage: Pick<StorageClient, 'listFolder' | 'buildDownloadRequest'> &
    Partial<Pick<StorageClient, 'listFolderUnlessUnchanged'>>;
  store: Pick<SettingsStore, 'loadSeen' | 'saveSeen'> &
    Partial<Pick<SettingsStore, 'loadWatchedAt' | 'saveWatchedAt'>>;
  /** Defaults to the core's `download_remote_file`. */
  download?: (args: DownloadArgs) => Promise<unknown>;
  /** Defaults to the core's `cancel_download`. */
  cancel?: (localPath: string) => Promise<unknown>;
  /**
   * Defaults to the sound and desktop notification, gathered over two seconds so that files
   * finishing together make one notification.
   */
  notify?: (
    fileName: string,
    settings: WatchSettings,
    detail?: Omit<Alert, 'name'>,
  ) => Promise<void>;
  now?: () => number;
  warn?: (line: string) => void;
}

/**
 * What the last walk of a listing left to look at again when the next listing is byte for byte
 * the same: the files that were new or grown then. Every other file was neither, and stays so,
 * since nothing but a download changes `seen` during a run and a download only adds to it.
 */
interface WalkedListing {
  key: string;
  digest: string;
  fileCount: number;
  candidates: RemoteEntry[];
}

/** Milliseconds of a listing's `last_modified`, or NaN when it has none. */
function modifiedAt(entry: RemoteEntry): number {
  const value = entry.last_modified ?? entry.mtime;
  if (typeof value === 'number') return value;
  return typeof value === 'string' ? Date.parse(value) : Number.NaN;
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

function localCopyOf(result: unknown): string | undefined {
  if (typeof result !== 'object' || result === null) return undefined;
  const copy = (result as { localCopyPath?: unknown }).localCopyPath;
  return typeof copy === 'string' ? copy : undefined;
}

/**
 * Watches one storage folder for one run of watching: lists it at every heartbeat, waits until
 * new files stop changing, has the core download them and remembers them as seen. Downloads run
 * beside the polls, at most four at a time from one queue, so a slow one holds back nothing else.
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
  readonly #cancel: (localPath: string) => Promise<unknown>;
  readonly #notify: NonNullable<WatchEngineDeps['notify']>;
  readonly #now: () => number;
  readonly #warn: (line: string) => void;

  /** Ready files waiting for a download slot, in the order they became ready. */
  readonly #queue: RemoteEntry[] = [];
  readonly #queued = new Set<string>();
  /** Running downloads by remote path. */
  readonly #running = new Map<string, Transfer>();
  #unlistenProgress: (() => void) | undefined;
  #markedAt = 0;
  #lastWalk: WalkedListing | undefined;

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
    this.#cancel = deps.cancel ?? ((localPath) => invoke('cancel_download', { localPath }));
    if (deps.notify === undefined) {
      const alerts = new AlertBatcher((batch) =>
        deliverAlerts(batch, this.settings).catch((error: unknown) => {
          this.#warn(`[watcher] notification failed: ${messageOf(error)}`);
        }),
      );
      this.#notify = (name, _settings, detail) => {
        alerts.add({ name, ...detail });
        return Promise.resolve();
      };
    } else {
      this.#notify = deps.notify;
    }
    this.#now = deps.now ?? Date.now;
    this.#warn = deps.warn ?? ((line) => console.warn(line));
  }

  get polling(): boolean {
    return this.#polling;
  }

  get stopped(): boolean {
    return this.#stopped;
  }

  /** Downloads queued or running. */
  get downloading(): number {
    return this.#queue.length + this.#running.size;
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
    this.#unlistenProgress = listen('download-progress', (progress) => this.#onProgress(progress));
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

  /**
   * Ends the run at once: queued downloads are dropped and running ones cancelled (the core
   * removes their ".part" files); a cancelled file is never recorded as seen. A poll under way
   * still finishes its listing.
   */
  stop(): void {
    if (!this.#stopped && this.#baselineDone && this.downloading === 0 && this.pending.size === 0) {
      void this.#markWatched(this.#now(), true);
    }
    this.#stopped = true;
    void this.stopHeartbeat();
    this.#unlistenProgress?.();
    this.#unlistenProgress = undefined;
    this.pending.clear();
    this.#queue.length = 0;
    this.#queued.clear();
    for (const transfer of this.#running.values()) {
      this.#cancel(transfer.localPath).catch(() => undefined);
    }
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
    // With catch-up, files that arrived after the folder was last watched are left to the
    // stability rule instead of being absorbed. A folder never watched before has no such time.
    const since =
      this.settings.catchUp === true ? await this.#store.loadWatchedAt?.(scope) : undefined;
    if (this.#stopped) return;
    this.pending.clear();
    const listedAt = this.#now();
    const entries = await this.#storage.listFolder(this.session, watchFolder);
    if (this.#stopped) return;
    for (const entry of entries) {
      if (isFolderEntry(entry) || seen.has(entry.path)) continue;
      if (typeof since === 'number' && modifiedAt(entry) > since) continue;
      seen.set(entry.path, entry.size >= 0 ? entry.size : -1);
    }
    this.seen.clear();
    for (const [path, size] of seen) this.seen.set(path, size);
    await this.#store.saveSeen(scope, this.seen);
    this.#baselineDone = true;
    await this.#markWatched(listedAt, true);
  }

  /**
   * Records when the run last had the whole folder in view with nothing left to fetch, for the
   * catch-up of a later start; at most once a minute unless forced.
   */
  async #markWatched(at: number, force = false): Promise<void> {
    if (this.#store.saveWatchedAt === undefined) return;
    if (!force && at - this.#markedAt < WATCHED_MARK_INTERVAL_MS) return;
    this.#markedAt = at;
    const scope = seenScope(this.session.serverUrl, this.settings.watchFolder);
    await this.#store.saveWatchedAt(scope, at).catch(() => undefined);
  }

  /**
   * The files of the watch folder and their number; when the listing is the last walk's, only
   * that walk's candidates, unparsed, since no other file can have become new.
   */
  async #list(): Promise<{ files: RemoteEntry[]; fileCount: number; walk?: WalkedListing }> {
    const { watchFolder } = this.settings;
    const list = this.#storage.listFolderUnlessUnchanged;
    if (list === undefined) {
      const entries = await this.#storage.listFolder(this.session, watchFolder);
      const files = entries.filter((entry) => !isFolderEntry(entry));
      return { files, fileCount: files.length };
    }
    const key = `${this.session.serverUrl}\n${watchFolder}`;
    const last = this.#lastWalk?.key === key ? this.#lastWalk : undefined;
    // Forgotten until this poll's walk completes, so a failed poll is followed by a full listing.
    this.#lastWalk = undefined;
    const answer = await list.call(this.#storage, this.session, watchFolder, last?.digest);
    if (answer.entries === undefined && last !== undefined) {
      return { files: last.candidates, fileCount: last.fileCount, walk: last };
    }
    const files = (answer.entries ?? []).filter((entry) => !isFolderEntry(entry));
    const walk =
      answer.digest === undefined
        ? undefined
        : { key, digest: answer.digest, fileCount: files.length, candidates: [] };
    return { files, fileCount: files.length, ...(walk === undefined ? {} : { walk }) };
  }

  async #poll(): Promise<void> {
    const listedAt = this.#now();
    const { files, fileCount, walk } = await this.#list();
    if (this.#stopped) return;
    this.#callbacks.onPoll(fileCount);

    // Only files that are new or grown can keep a pending entry, so only they are remembered.
    const waitingNow = new Set<string>();
    for (const file of files) {
      const { path, size } = file;
      if (!isNewOrGrown(file, this.seen)) {
        this.pending.delete(path);
        continue;
      }
      waitingNow.add(path);
      // Already queued or downloading: it is not queued twice.
      if (this.#queued.has(path) || this.#running.has(path)) continue;
      if (!(size > 0)) continue;
      const waiting = this.pending.get(path);
      if (waiting === undefined || waiting.size !== size) {
        this.pending.set(path, { size, stableCount: 1 });
        continue;
      }
      const stableCount = waiting.stableCount + 1;
      this.pending.set(path, { size, stableCount });
      if (stableCount >= STABLE_POLLS) {
        this.#queue.push(file);
        this.#queued.add(path);
      }
    }
    for (const path of this.pending.keys()) {
      if (!waitingNow.has(path)) this.pending.delete(path);
    }
    if (walk !== undefined) {
      this.#lastWalk = { ...walk, candidates: files.filter((file) => waitingNow.has(file.path)) };
    }
    this.#pump();
    if (this.downloading === 0 && this.pending.size === 0) await this.#markWatched(listedAt);
  }

  /** Starts queued downloads while fewer than four run. */
  #pump(): void {
    while (
      !this.#stopped &&
      this.#running.size < MAX_PARALLEL_DOWNLOADS &&
      this.#queue.length > 0
    ) {
      const file = this.#queue.shift() as RemoteEntry;
      this.#queued.delete(file.path);
      void this.#handle(file);
    }
  }

  /** One file from the queue to its outcome, recorded when it finishes. */
  async #handle(file: RemoteEntry): Promise<void> {
    // Held from the start, so that a slot is never given twice while the request is being built.
    this.#running.set(file.path, startedTransfer({ ...file, localPath: '' }, this.#now()));
    try {
      const failure = await this.downloadOne(file);
      if (this.#stopped) return;
      if (failure === undefined) this.pending.delete(file.path);
      else this.#callbacks.onFailure(failure);
    } catch (error) {
      this.#warn(`[watcher] could not record ${file.name}: ${messageOf(error)}`);
    } finally {
      this.#running.delete(file.path);
      this.#reportTransfers();
      this.#pump();
    }
  }

  #reportTransfers(): void {
    this.#callbacks.onTransfers?.(
      [...this.#running.values()].filter((transfer) => transfer.localPath !== ''),
    );
  }

  #onProgress(progress: DownloadProgress): void {
    for (const [path, transfer] of this.#running) {
      if (transfer.localPath !== progress.localPath) continue;
      this.#running.set(path, progressed(transfer, progress.received, progress.total, this.#now()));
      this.#reportTransfers();
      return;
    }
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
      if (this.#running.has(path)) {
        this.#running.set(path, startedTransfer({ ...file, localPath }, this.#now()));
        this.#reportTransfers();
      }
      const request = await this.#storage.buildDownloadRequest(this.session, path);
      if (this.#stopped) return undefined;
      const result = await this.#download({
        localPath,
        localRoot: localFolder,
        downloadUrl: request.url,
        authMode: request.mode,
        accessToken: request.mode === 'proxied' ? request.accessToken : null,
        serverUrl: request.serverUrl,
        apiKey: request.mode === 'direct' ? request.apiKey : null,
        expectedSize: size > 0 ? size : null,
      });
      this.seen.set(path, size > 0 ? size : -1);
      await this.#store.saveSeen(
        seenScope(this.session.serverUrl, this.settings.watchFolder),
        this.seen,
      );
      this.#callbacks.onDownload({ name, path, at: this.#now() });
      const localCopyPath = localCopyOf(result);
      await this.#notify(name, this.settings, {
        localPath,
        ...(localCopyPath === undefined ? {} : { localCopyPath }),
      });
      return undefined;
    } catch (error) {
      // Both are told by the shell: the sign-out, or the wait for the network.
      if (error instanceof SessionInvalidatedError || error instanceof BackendUnreachableError) {
        return undefined;
      }
      // A stopped run reports nothing more; a cancelled file is simply not seen.
      if (this.#stopped) return undefined;
      this.pending.set(path, { size, stableCount: 0 });
      const message = messageOf(error);
      const lower = message.toLowerCase();
      if (
        message === CANCELLED_TEXT ||
        TRANSIENT_MARKERS.some((marker) => lower.includes(marker))
      ) {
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
