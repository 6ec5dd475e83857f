import { credentials, KeyValueStore } from '../platform';
import { parseRecentLog, type RecentLog } from './recent-downloads';
import type { SeenMap, Session, WatchSettings } from './types';

export const STORE_FILE = 'settings.json';
export const MAX_PERSISTED_SEEN = 2000;

const SETTINGS_KEY = 'appSettings';
const LEGACY_SESSION_KEY = 'session';
const RECENT_KEY = 'recentDownloads';
const WINDOW_PLACE_KEY = 'windowPlace';

export const DEFAULT_SETTINGS: Readonly<WatchSettings> = Object.freeze({
  watchFolder: '/Storage',
  localFolder: '',
  playSound: true,
  showAlerts: true,
  watching: false,
});

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The key under which the seen map of one storage server and watch folder is kept. */
export function seenScope(serverUrl: string, watchFolder: string): string {
  return `${serverUrl}:${watchFolder}`;
}

/** The persisted copy keeps only the most recently inserted entries. */
export function trimSeen(seen: SeenMap): [string, number][] {
  const entries = [...seen];
  return entries.length > MAX_PERSISTED_SEEN ? entries.slice(-MAX_PERSISTED_SEEN) : entries;
}

/**
 * Everything of the page that survives a restart: the session (in the credential store), the
 * watch settings and the seen maps (in the store file). Every write ends with a save of the file.
 */
export class SettingsStore {
  readonly #store: Promise<KeyValueStore>;
  #damagedTold = false;
  #settingsWrites: Promise<unknown> = Promise.resolve();
  #sessionWrites: Promise<unknown> = Promise.resolve();

  /** Opens the store file once; every operation waits for that opening. */
  constructor(open: () => Promise<KeyValueStore> = () => KeyValueStore.load(STORE_FILE)) {
    this.#store = open();
    // The failure reaches whoever waits for the store; nobody may be waiting yet.
    this.#store.catch(() => undefined);
  }

  /**
   * True exactly once when the store file was unreadable at opening (it was kept aside and the
   * settings start from the defaults), so that the user is told once.
   */
  async takeDamagedNotice(): Promise<boolean> {
    const store = await this.#store;
    if (!store.damaged || this.#damagedTold) return false;
    this.#damagedTold = true;
    return true;
  }

  async loadSession(): Promise<Session | null> {
    const secret = await credentials.get();
    if (secret !== null) return JSON.parse(secret) as Session;
    // Older versions kept the session in the clear in the store file: move it.
    const store = await this.#store;
    const legacy = await store.get(LEGACY_SESSION_KEY);
    if (legacy === null) return null;
    await credentials.set(JSON.stringify(legacy));
    await store.delete(LEGACY_SESSION_KEY);
    await store.save();
    return legacy as unknown as Session;
  }

  /**
   * Session writes run one after another in call order: a save still waiting on the keyring's
   * unlock prompt must not land after the sign-out that followed it.
   */
  saveSession(session: Session): Promise<void> {
    return this.#queueSessionWrite(() => credentials.set(JSON.stringify(session)));
  }

  clearSession(): Promise<void> {
    return this.#queueSessionWrite(async () => {
      await credentials.delete();
      const store = await this.#store;
      await store.delete(LEGACY_SESSION_KEY);
      await store.save();
    });
  }

  #queueSessionWrite(write: () => Promise<unknown>): Promise<void> {
    const run = this.#sessionWrites.then(write).then(() => undefined);
    this.#sessionWrites = run.catch(() => undefined);
    return run;
  }

  async loadSettings(): Promise<WatchSettings> {
    const store = await this.#store;
    const stored = await store.get(SETTINGS_KEY);
    return { ...DEFAULT_SETTINGS, ...(isRecord(stored) ? stored : {}) };
  }

  /**
   * Merges the patch into the stored settings and returns what was written. Calls run one after
   * another, so overlapping patches cannot undo each other.
   */
  saveSettings(patch: Partial<WatchSettings>): Promise<WatchSettings> {
    const write = this.#settingsWrites.then(() => this.#writeSettings(patch));
    this.#settingsWrites = write.catch(() => undefined);
    return write;
  }

  async #writeSettings(patch: Partial<WatchSettings>): Promise<WatchSettings> {
    const next = await this.loadSettings();
    for (const [key, value] of Object.entries(patch)) {
      if (value !== undefined) next[key] = value;
    }
    const store = await this.#store;
    await store.set(SETTINGS_KEY, next);
    await store.save();
    return next;
  }

  async loadSeen(scope: string): Promise<SeenMap> {
    const store = await this.#store;
    const sizes = await store.get(`seenSizes:${scope}`);
    const paths = await store.get(`seen:${scope}`);
    const list = Array.isArray(paths) ? (paths as string[]) : [];
    if (!isRecord(sizes)) return new Map(list.map((path) => [path, -1]));
    // The path list is written in map order beside the sizes. The core's bridge may hand JSON
    // objects over with their members sorted, so the list, not the object, carries the order
    // on which the cap of persisted entries depends.
    const seen: SeenMap = new Map();
    for (const path of list) {
      if (Object.hasOwn(sizes, path)) seen.set(path, sizes[path] as number);
    }
    for (const [path, size] of Object.entries(sizes)) {
      if (!seen.has(path)) seen.set(path, size as number);
    }
    return seen;
  }

  /** When the folder of `scope` was last watched with nothing left to fetch, if ever. */
  async loadWatchedAt(scope: string): Promise<number | undefined> {
    const store = await this.#store;
    const at = await store.get(`watchedAt:${scope}`);
    return typeof at === 'number' && Number.isFinite(at) ? at : undefined;
  }

  async saveWatchedAt(scope: string, at: number): Promise<void> {
    const store = await this.#store;
    await store.set(`watchedAt:${scope}`, at);
    await store.save();
  }

  /**
   * Files that arrived while the folder was not watched and are not downloaded yet: remote path
   * to size. Kept apart from the seen map, so that a later catch-up still finds them.
   */
  async loadLeftAlone(scope: string): Promise<Map<string, number>> {
    const store = await this.#store;
    const stored = await store.get(`leftAlone:${scope}`);
    const files = new Map<string, number>();
    if (!isRecord(stored)) return files;
    for (const [path, size] of Object.entries(stored)) {
      if (typeof size === 'number' && Number.isFinite(size)) files.set(path, size);
    }
    return files;
  }

  async saveLeftAlone(scope: string, files: ReadonlyMap<string, number>): Promise<void> {
    const store = await this.#store;
    const key = `leftAlone:${scope}`;
    // Nothing owed and nothing stored: no write, no save.
    if (files.size === 0 && (await store.get(key)) === null) return;
    const kept = [...files].slice(-MAX_PERSISTED_SEEN);
    await store.set(key, Object.fromEntries(kept));
    await store.save();
  }

  /**
   * Records one entry, on the disk when this resolves, without writing the whole map again. The
   * map's next full save keeps the cap of persisted entries.
   */
  async saveSeenEntry(scope: string, path: string, size: number): Promise<void> {
    const store = await this.#store;
    await store.setMember(`seenSizes:${scope}`, path, size);
  }

  /** Persists at most the last 2000 entries; the map itself is left whole. */
  async saveSeen(scope: string, seen: SeenMap): Promise<void> {
    const kept = trimSeen(seen);
    const store = await this.#store;
    await store.set(`seenSizes:${scope}`, Object.fromEntries(kept));
    await store.set(
      `seen:${scope}`,
      kept.map(([path]) => path),
    );
    await store.save();
  }
  /** The recent downloads and the day's count; a missing or damaged entry reads as empty. */
  async loadRecent(): Promise<RecentLog> {
    const store = await this.#store;
    return parseRecentLog(await store.get(RECENT_KEY));
  }

  async saveRecent(log: RecentLog): Promise<void> {
    const store = await this.#store;
    await store.set(RECENT_KEY, log);
    await store.save();
  }

  /** Where the main window was, as stored; the caller judges it. */
  async loadWindowPlace(): Promise<unknown> {
    const store = await this.#store;
    return store.get(WINDOW_PLACE_KEY);
  }

  async saveWindowPlace(place: {
    x: number;
    y: number;
    width: number;
    height: number;
  }): Promise<void> {
    const store = await this.#store;
    await store.set(WINDOW_PLACE_KEY, place);
    await store.save();
  }
}
