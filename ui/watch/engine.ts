import {
  invoke,
  listen,
  type CoreErrorCode,
  type DownloadArgs,
  type DownloadProgress,
} from '../platform';
import {
  BackendUnreachableError,
  seenScope,
  SessionInvalidatedError,
  type SeenMap,
  type Session,
  type SettingsStore,
  type WatchSettings,
} from '../session';
import {
  isFolderEntry,
  nameProblem,
  refusedNames,
  type NameRefusal,
  type RemoteEntry,
  type StorageClient,
} from '../storage';
import { AlertBatcher, deliverAlerts, type Alert } from './alerts';
import {
  failureKindOf,
  makeFailure,
  makeRefusal,
  POLL_FAILED,
  UNKNOWN_ERROR,
  type DownloadFailure,
} from './failures';
import { localTargetPath, NO_LOCAL_FOLDER, safeFileName } from './local-path';
import { isOutage } from './outage';
import { sighting, STABLE_POLLS, type PendingFile } from './stability';
import { progressed, startedTransfer, type Transfer } from './transfers';
import { listTree, relativeFolders, type TreeLimit, type TreeListing } from './tree';

export const HEARTBEAT_INTERVAL_MS = 5000;
export const MAX_PARALLEL_DOWNLOADS = 4;
export const WATCH_FOLDER_ROW = 'Watch folder';
/** How often, at most, a quiet run records when it last had the whole folder in view. */
export const WATCHED_MARK_INTERVAL_MS = 60_000;

// Failures of a download that say nothing about the file: a cancelled call, no answer, or a body
// cut short. The file is tried again at a later poll, without a row.
const PASSING: ReadonlySet<CoreErrorCode> = new Set<CoreErrorCode>([
  'cancelled',
  'network',
  'incomplete',
]);

/** One completed download. */
export interface DownloadRecord {
  name: string;
  path: string;
  at: number;
  /** Where it was written, and its size from the listing (null when it gave none). */
  localPath?: string;
  size?: number | null;
  /** A local file of the same name that was kept aside. */
  localCopyPath?: string;
}

export interface WatchCallbacks {
  onDownload(record: DownloadRecord): void;
  onFailure(failure: DownloadFailure): void;
  /** The number of files (not folders) in the watch folder, after every listing of a poll. */
  onPoll(fileCount: number): void;
  /** The running downloads, whenever one starts, moves on or ends. */
  onTransfers?(transfers: readonly Transfer[]): void;
  /**
   * The services cannot be reached (with the client's own text), or, with null, can again. Polls
   * go on at the heartbeat meanwhile and report no rows for it.
   */
  onOutage?(detail: string | null): void;
  /** A limit on the subfolders watched was reached, or, with null, no longer is. */
  onTreeLimit?(limit: TreeLimit | null): void;
  /** How many files that arrived while not watching were left alone at the start of this run. */
  onLeftAlone?(count: number): void;
}

export interface WatchEngineDeps {
  storage: Pick<StorageClient, 'listFolder' | 'buildDownloadRequest'> &
    Partial<Pick<StorageClient, 'listFolderUnlessUnchanged'>>;
  store: Pick<SettingsStore, 'loadSeen' | 'saveSeen'> &
    Partial<
      Pick<
        SettingsStore,
        'loadWatchedAt' | 'saveWatchedAt' | 'loadLeftAlone' | 'saveLeftAlone' | 'saveSeenEntry'
      >
    >;
  /** Defaults to the core's `ensure_directory`; makes a subfolder's local folder. */
  ensureFolder?: (path: string) => Promise<unknown>;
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
  settled: SettledFiles;
}

/**
 * The files of the last walk that were neither refused nor new or grown, by name and size. A file
 * listed again with the same name and size stays so, for the same reason as a whole listing does,
 * so a changed listing looks up only what changed: in the program's engine a lookup in `seen` by a
 * path made for it costs more than parsing the entry.
 */
interface SettledFiles {
  names: string[];
  sizes: Float64Array;
  settled: Uint8Array;
}

const NONE_SETTLED: SettledFiles = {
  names: [],
  sizes: new Float64Array(0),
  settled: new Uint8Array(0),
};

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

/**
 * Refusals of a listing that may span several folders: a name may repeat across folders of a
 * tree, never within one. Each folder's files come out of the listing together and in order.
 */
export function refusedInFolders(files: readonly RemoteEntry[]): Map<number, NameRefusal> {
  const byFolder = new Map<string, number[]>();
  files.forEach((file, index) => {
    const { name, path } = file;
    // A name that is no text is refused whatever its folder, so any key does for it.
    const folder = typeof name === 'string' ? path.slice(0, path.length - name.length) : '';
    const indexes = byFolder.get(folder);
    if (indexes === undefined) byFolder.set(folder, [index]);
    else indexes.push(index);
  });
  const refused = new Map<number, NameRefusal>();
  for (const indexes of byFolder.values()) {
    for (const [at, refusal] of refusedNames(indexes.map((index) => files[index]?.name))) {
      refused.set(indexes[at], refusal);
    }
  }
  return refused;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return UNKNOWN_ERROR;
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
  readonly #ensureFolder: (path: string) => Promise<unknown>;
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
  /** Files that arrived while not watching and are not downloaded yet: remote path to size. */
  readonly #owed = new Map<string, number>();
  #leftAlone = 0;
  /** Arrival order of queued files, so that alerts of files finishing together keep it. */
  readonly #arrival = new Map<string, number>();
  #arrivals = 0;
  /** The client's text while the services cannot be reached. */
  #outage: string | null = null;
  #treeLimit: TreeLimit | null = null;
  /** Subfolders already reported as not followed in this run. */
  readonly #skippedTold = new Set<string>();
  /**
   * Refused files already reported in this run, by refusal and path; one is told again only
   * after it has left the listing and come back.
   */
  readonly #refusalsTold = new Set<string>();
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
    // The chosen folder goes along, so that a local folder reached through the user's own link
    // still works while no link below it is followed.
    this.#ensureFolder =
      deps.ensureFolder ??
      ((path) => {
        const { localFolder } = this.settings;
        return invoke('ensure_directory', {
          path,
          ...(typeof localFolder === 'string' && localFolder !== ''
            ? { localRoot: localFolder }
            : {}),
        });
      });
    if (deps.notify === undefined) {
      const alerts = new AlertBatcher(
        (batch) =>
          deliverAlerts(batch, this.settings).catch((error: unknown) => {
            this.#warn(`[watcher] notification failed: ${messageOf(error)}`);
          }),
        // A burst is told once its downloads are over, however long they take.
        { busy: () => this.downloading > 0 },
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

  /** The files to watch: the watch folder's, and with subfolders those of the tree below it. */
  async #listFiles(): Promise<RemoteEntry[]> {
    const { watchFolder } = this.settings;
    const list = (folder: string) => this.#storage.listFolder(this.session, folder);
    if (this.settings.includeSubfolders !== true) {
      const entries = await list(watchFolder);
      this.#reachable();
      return entries.filter((entry) => !isFolderEntry(entry));
    }
    const tree = await listTree(list, watchFolder, {
      isFatal: (error) => error instanceof SessionInvalidatedError || isOutage(error),
    });
    this.#reachable();
    if (!this.#stopped) this.#reportTree(tree);
    return tree.files;
  }

  #reachable(): void {
    if (this.#outage === null || this.#stopped) return;
    this.#outage = null;
    this.#callbacks.onOutage?.(null);
  }

  #reportTree(tree: TreeListing): void {
    if (tree.limit !== this.#treeLimit) {
      this.#treeLimit = tree.limit;
      this.#callbacks.onTreeLimit?.(tree.limit);
    }
    // Said once a run: the same folder comes back at every poll.
    for (const folder of tree.skipped) {
      if (this.#skippedTold.has(folder.path)) continue;
      this.#skippedTold.add(folder.path);
      this.#callbacks.onFailure(
        makeFailure(folder.name, folder.path, folder.message, this.#now(), folder.kind),
      );
    }
  }

  async #baseline(): Promise<void> {
    const { watchFolder } = this.settings;
    const scope = seenScope(this.session.serverUrl, watchFolder);
    const seen = await this.#store.loadSeen(scope);
    // Files that arrived after the folder was last watched, and those an earlier start left
    // alone, are fetched with catch-up and otherwise left alone (and remembered, so that a later
    // catch-up still finds them). A folder never watched before has no such time.
    const since = await this.#store.loadWatchedAt?.(scope);
    const leftBefore = (await this.#store.loadLeftAlone?.(scope)) ?? new Map<string, number>();
    if (this.#stopped) return;
    this.pending.clear();
    const listedAt = this.#now();
    const files = await this.#listFiles();
    if (this.#stopped) return;
    const arrived: RemoteEntry[] = [];
    for (const file of files) {
      if (leftBefore.has(file.path) && file.size > 0) arrived.push(file);
      else if (seen.has(file.path)) continue;
      else if (typeof since === 'number' && modifiedAt(file) > since && file.size > 0)
        arrived.push(file);
      else seen.set(file.path, file.size >= 0 ? file.size : -1);
    }
    // Both kinds stay owed until each is downloaded, so that a run that ends first loses none.
    this.#owed.clear();
    const catchUp = this.settings.catchUp === true;
    for (const file of arrived) {
      this.#owed.set(file.path, file.size);
      // With catch-up it is left to the stability rule like any new file.
      if (catchUp) seen.delete(file.path);
      else seen.set(file.path, file.size);
    }
    this.seen.clear();
    for (const [path, size] of seen) this.seen.set(path, size);
    await this.#store.saveSeen(scope, this.seen);
    await this.#saveOwed();
    this.#baselineDone = true;
    if (!catchUp && this.#owed.size > 0) {
      this.#leftAlone = this.#owed.size;
      this.#callbacks.onLeftAlone?.(this.#leftAlone);
    }
    await this.#markWatched(listedAt, true);
  }

  async #saveOwed(): Promise<void> {
    const scope = seenScope(this.session.serverUrl, this.settings.watchFolder);
    await this.#store.saveLeftAlone?.(scope, this.#owed);
  }

  /** Files left alone at the start of this run and not asked for since. */
  get leftAlone(): number {
    return this.#leftAlone;
  }

  /**
   * Fetches the files that were left alone at the start: each is taken as stable at its size
   * then, so the next poll queues it when it still has that size. They stay remembered as left
   * alone until each is downloaded, so that a run that ends first loses none of them.
   */
  downloadLeftAlone(): Promise<void> {
    if (this.#stopped || this.#leftAlone === 0) return Promise.resolve();
    // These files become new again, which an unchanged listing's shortcut would not see.
    this.#lastWalk = undefined;
    for (const [path, size] of this.#owed) {
      if (this.seen.get(path) !== size) continue;
      this.seen.delete(path);
      this.pending.set(path, { size, stableCount: STABLE_POLLS - 1 });
    }
    this.#leftAlone = 0;
    this.#callbacks.onLeftAlone?.(0);
    return this.pollNow();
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
  async #list(): Promise<{
    files: RemoteEntry[];
    fileCount: number;
    walk?: WalkedListing;
    /** What the last walk of this folder settled, to compare a changed listing with. */
    before?: SettledFiles;
    reused: boolean;
  }> {
    const { watchFolder } = this.settings;
    const list = this.#storage.listFolderUnlessUnchanged;
    // A tree is many listings: it is walked whole every time.
    if (list === undefined || this.settings.includeSubfolders === true) {
      this.#lastWalk = undefined;
      const files = await this.#listFiles();
      return { files, fileCount: files.length, reused: false };
    }
    const key = `${this.session.serverUrl}\n${watchFolder}`;
    const last = this.#lastWalk?.key === key ? this.#lastWalk : undefined;
    // Forgotten until this poll's walk completes, so a failed poll is followed by a full listing.
    this.#lastWalk = undefined;
    const answer = await list.call(this.#storage, this.session, watchFolder, last?.digest);
    this.#reachable();
    if (answer.entries === undefined && last !== undefined) {
      return { files: last.candidates, fileCount: last.fileCount, walk: last, reused: true };
    }
    const files = (answer.entries ?? []).filter((entry) => !isFolderEntry(entry));
    const walk: WalkedListing | undefined =
      answer.digest === undefined
        ? undefined
        : {
            key,
            digest: answer.digest,
            fileCount: files.length,
            candidates: [],
            settled: NONE_SETTLED,
          };
    return {
      files,
      fileCount: files.length,
      ...(walk === undefined ? {} : { walk }),
      ...(last === undefined ? {} : { before: last.settled }),
      reused: false,
    };
  }

  async #poll(): Promise<void> {
    const listedAt = this.#now();
    const { files, fileCount, walk, before, reused } = await this.#list();
    if (this.#stopped) return;
    this.#callbacks.onPoll(fileCount);

    // Names are settled for the whole listing before anything is fetched, so a refused name
    // never reaches the core and a later file of the same name never replaces an earlier one.
    const names = files.map((file) => file.name);
    const refused =
      this.settings.includeSubfolders === true ? refusedInFolders(files) : refusedNames(names);
    const refusedNow = new Set<string>();
    // Only files that are new or grown can keep a pending entry, so only they are remembered.
    const waitingNow = new Set<string>();
    // The same files in the listing's order, gathered here: a lookup by path of every file costs
    // more than the whole walk in the program's engine.
    const candidates: RemoteEntry[] = [];
    const ready: RemoteEntry[] = [];
    const settledNow = reused ? undefined : new Uint8Array(files.length);
    // Servers list a folder in name order, so the last walk's files are met in step; a file that
    // is not (another order, a new name) is simply looked up.
    let at = 0;
    const lastNames = before?.names ?? [];
    // Plain loops: an iterator's entry pairs and a lookup of every index cost a large listing
    // more in the program's engine than the rest of the walk.
    const anyRefused = refused.size > 0;
    for (let index = 0; index < files.length; index += 1) {
      const file = files[index];
      const refusal = anyRefused ? refused.get(index) : undefined;
      if (refusal !== undefined) {
        this.#refuse(file, refusal, refusedNow);
        continue;
      }
      const { path, size } = file;
      if (before !== undefined) {
        const name = names[index];
        while (at < lastNames.length && lastNames[at] < name) at += 1;
        if (lastNames[at] === name && before.settled[at] === 1 && before.sizes[at] === size) {
          at += 1;
          if (settledNow !== undefined) settledNow[index] = 1;
          continue;
        }
      }
      // A file that is neither keeps no pending entry: the loop over the waits below ends any.
      if (!isNewOrGrown(file, this.seen)) {
        if (settledNow !== undefined) settledNow[index] = 1;
        continue;
      }
      waitingNow.add(path);
      candidates.push(file);
      // Already queued or downloading: it is not queued twice.
      if (this.#queued.has(path) || this.#running.has(path)) continue;
      const seen = sighting(this.pending.get(path), size);
      this.#keepWait(path, seen.pending);
      if (seen.ready) ready.push(file);
    }
    // Queued in the order the files arrived, so that they are fetched and told about in it.
    const order = (file: RemoteEntry) => {
      const at = modifiedAt(file);
      return Number.isFinite(at) ? at : Number.POSITIVE_INFINITY;
    };
    ready.sort((a, b) => {
      const between = order(a) - order(b);
      return Number.isNaN(between) ? 0 : between;
    });
    for (const file of ready) {
      this.#queue.push(file);
      this.#queued.add(file.path);
      this.#arrival.set(file.path, ++this.#arrivals);
    }
    for (const path of this.pending.keys()) {
      if (waitingNow.has(path)) continue;
      this.#keepWait(path, sighting(this.pending.get(path), undefined).pending);
    }
    // A reused listing holds only the last walk's candidates, so refused files are not in it.
    if (!reused) {
      for (const key of this.#refusalsTold) {
        if (!refusedNow.has(key)) this.#refusalsTold.delete(key);
      }
    }
    if (walk !== undefined) {
      this.#lastWalk = {
        ...walk,
        candidates,
        settled:
          settledNow === undefined
            ? walk.settled
            : {
                names: names.map((name) => (typeof name === 'string' ? name : '')),
                sizes: Float64Array.from(files, (file) => file.size),
                settled: settledNow,
              },
      };
    }
    this.#pump();
    if (this.downloading === 0 && this.pending.size === 0) await this.#markWatched(listedAt);
  }

  /**
   * Reports a file whose name is refused, once while it stays listed, and only when it would
   * otherwise have been fetched: a file that was there when watching started is not news. It is
   * never marked as seen: it was not fetched, and its path may be that of the file that kept the
   * name.
   */
  #keepWait(path: string, wait: PendingFile | undefined): void {
    if (wait === undefined) this.pending.delete(path);
    else this.pending.set(path, wait);
  }

  #refuse(file: RemoteEntry, refusal: NameRefusal, listed: Set<string>): void {
    const key = `${refusal}:${file.path}`;
    listed.add(key);
    if (this.#refusalsTold.has(key) || !isNewOrGrown(file, this.seen)) return;
    this.#refusalsTold.add(key);
    this.#callbacks.onFailure(makeRefusal(refusal, file.name, file.path, this.#now()));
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
    const problem = nameProblem(name);
    if (problem !== null) return makeRefusal(problem, name, path, this.#now());
    const { localFolder } = this.settings;
    if (typeof localFolder !== 'string' || localFolder.trim() === '') {
      return makeFailure(name, path, NO_LOCAL_FOLDER, this.#now());
    }
    try {
      let localPath = localTargetPath(localFolder, name);
      const folders =
        this.settings.includeSubfolders === true
          ? relativeFolders(this.settings.watchFolder, path)
          : [];
      if (folders.length > 0) {
        // The same folders locally, below the local folder; never a name rewritten.
        const folder = `${localPath.slice(0, localPath.lastIndexOf('/'))}/${folders.join('/')}`;
        await this.#ensureFolder(folder);
        localPath = `${folder}/${safeFileName(name)}`;
      }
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
      const seenSize = size > 0 ? size : -1;
      this.seen.set(path, seenSize);
      // Durable before the download counts, without rewriting the whole map each time.
      const scope = seenScope(this.session.serverUrl, this.settings.watchFolder);
      if (this.#store.saveSeenEntry === undefined) await this.#store.saveSeen(scope, this.seen);
      else await this.#store.saveSeenEntry(scope, path, seenSize);
      if (this.#owed.delete(path)) await this.#saveOwed();
      const localCopyPath = localCopyOf(result);
      this.#callbacks.onDownload({
        name,
        path,
        at: this.#now(),
        localPath,
        size: size > 0 ? size : null,
        ...(localCopyPath === undefined ? {} : { localCopyPath }),
      });
      const arrival = this.#arrival.get(path);
      this.#arrival.delete(path);
      await this.#notify(name, this.settings, {
        localPath,
        ...(localCopyPath === undefined ? {} : { localCopyPath }),
        ...(arrival === undefined ? {} : { arrival }),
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
      const kind = failureKindOf(error);
      // No answer at all is the network's doing, not the file's: tried again without a row.
      if (isOutage(error) || (kind !== undefined && PASSING.has(kind.code))) {
        this.#warn(`[watcher] transient download failure for ${name}: ${message}`);
        return undefined;
      }
      return makeFailure(name, path, message, this.#now(), kind);
    }
  }

  #reportPollFailure(error: unknown): void {
    if (error instanceof SessionInvalidatedError) return;
    if (isOutage(error)) {
      // One line on the monitor instead of a row at every poll, with the client's own text.
      const detail = messageOf(error);
      if (detail !== this.#outage) this.#callbacks.onOutage?.(detail);
      this.#outage = detail;
      return;
    }
    const message = error instanceof Error ? error.message : POLL_FAILED;
    this.#callbacks.onFailure(
      makeFailure(
        WATCH_FOLDER_ROW,
        this.settings.watchFolder,
        message,
        this.#now(),
        failureKindOf(error),
      ),
    );
  }
}
