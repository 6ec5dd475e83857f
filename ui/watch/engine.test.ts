import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DownloadArgs } from '../platform';
import { installFakeCore, type FakeCore, type FakeStore } from '../platform/fake';
import {
  DEFAULT_SETTINGS,
  SessionInvalidatedError,
  SettingsStore,
  type Session,
  type WatchSettings,
} from '../session';
import type { DownloadRequest, RemoteEntry } from '../storage';
import { HEARTBEAT_INTERVAL_MS, WatchEngine, type DownloadRecord } from './engine';
import { addFailure, type DownloadFailure } from './failures';
import type { Transfer } from './transfers';

const SERVER = 'https://eu.storage.example.invalid';
const FOLDER = '/Storage/Inbox';
const SCOPE = `${SERVER}:${FOLDER}`;

const session = (): Session => ({
  accessToken: 'tok',
  expiresAt: Date.now() + 3_600_000,
  authType: 'proxied',
  serverUrl: SERVER,
  username: 'u',
  memberId: 'm',
  email: 'u@example.invalid',
  memberstackToken: 'ms',
});

/** The watched folder: a listing the test edits between polls. */
class FakeFolder {
  entries: RemoteEntry[] = [];
  listings = 0;
  listError: unknown = null;

  put(name: string, size: number, extra: Partial<RemoteEntry> = {}): void {
    const path = `${FOLDER}/${name}`;
    this.remove(name);
    this.entries.push({ name, size, path, ...extra });
  }

  remove(name: string): void {
    this.entries = this.entries.filter((entry) => entry.name !== name);
  }

  listFolder = (_live: Session, folder: string): Promise<RemoteEntry[]> => {
    this.listings += 1;
    expect(folder).toBe(FOLDER);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- a failure that is no Error must be handled too
    if (this.listError !== null) return Promise.reject(this.listError);
    return Promise.resolve(this.entries.map((entry) => ({ ...entry })));
  };

  buildDownloadRequest = (live: Session, path: string): Promise<DownloadRequest> =>
    Promise.resolve({
      mode: 'proxied',
      url: `https://www.example.invalid/web/api/sftpgo-user/files?path=${encodeURIComponent(path)}`,
      accessToken: live.accessToken,
      serverUrl: live.serverUrl,
    });
}

interface Harness {
  core: FakeCore;
  kv: FakeStore;
  folder: FakeFolder;
  engine: WatchEngine;
  downloads: DownloadArgs[];
  records: DownloadRecord[];
  failures: DownloadFailure[];
  counts: number[];
  warnings: string[];
  transfers: Transfer[][];
  /** Sends one heartbeat and waits until the poll and the downloads it started have finished. */
  beat(): Promise<void>;
}

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
  vi.useRealTimers();
});

function harness(
  existing: [string, number][] = [],
  settings: Partial<WatchSettings> = {},
  seenOnDisk: Record<string, unknown> = {},
): Harness {
  core = installFakeCore();
  const kv = core.useStore().seed('settings.json', seenOnDisk);
  core.useNotifications().permission = 'granted';
  core
    .answer('start_watch_heartbeat', { value: null })
    .answer('stop_watch_heartbeat', { value: null })
    .answer('play_notification_sound', { value: null });
  const downloads: DownloadArgs[] = [];
  core.answer('download_remote_file', (args) => {
    downloads.push(args);
    return null;
  });
  const folder = new FakeFolder();
  for (const [name, size] of existing) folder.put(name, size);
  const records: DownloadRecord[] = [];
  const failures: DownloadFailure[] = [];
  const counts: number[] = [];
  const warnings: string[] = [];
  const transfers: Transfer[][] = [];
  const engine = new WatchEngine(
    session(),
    { ...DEFAULT_SETTINGS, watchFolder: FOLDER, localFolder: '/home/u/Downloads', ...settings },
    {
      onDownload: (record) => records.push(record),
      onFailure: (failure) => failures.push(failure),
      onPoll: (count) => counts.push(count),
      onTransfers: (list) => transfers.push([...list]),
    },
    { storage: folder, store: new SettingsStore(), warn: (line) => warnings.push(line) },
  );
  const fake = core;
  return {
    core: fake,
    kv,
    folder,
    engine,
    downloads,
    records,
    failures,
    counts,
    warnings,
    transfers,
    async beat() {
      fake.fire('watch-heartbeat', null);
      await vi.waitFor(
        () => {
          if (engine.polling || engine.downloading > 0) throw new Error('still busy');
        },
        { interval: 1 },
      );
    },
  };
}

const fetched = (h: Harness) => h.downloads.map((d) => d.localPath);

describe('the baseline', () => {
  it('downloads none of the files present at start, then a new one once its size holds', async () => {
    const h = harness([
      ['a.pdf', 10],
      ['b.pdf', 20],
      ['c.pdf', 30],
    ]);
    await h.engine.start();
    expect(h.kv.onDisk('settings.json')?.[`seenSizes:${SCOPE}`]).toEqual({
      [`${FOLDER}/a.pdf`]: 10,
      [`${FOLDER}/b.pdf`]: 20,
      [`${FOLDER}/c.pdf`]: 30,
    });
    await h.beat();
    h.folder.put('d.pdf', 40);
    await h.beat();
    expect(h.downloads).toEqual([]);
    await h.beat();
    expect(h.downloads).toEqual([
      {
        localPath: '/home/u/Downloads/d.pdf',
        localRoot: '/home/u/Downloads',
        downloadUrl:
          'https://www.example.invalid/web/api/sftpgo-user/files?path=%2FStorage%2FInbox%2Fd.pdf',
        authMode: 'proxied',
        accessToken: 'tok',
        serverUrl: SERVER,
        apiKey: null,
        expectedSize: 40,
      },
    ]);
    expect(h.records).toEqual([
      {
        name: 'd.pdf',
        path: `${FOLDER}/d.pdf`,
        at: expect.any(Number) as number,
        localPath: '/home/u/Downloads/d.pdf',
        size: 40,
      },
    ]);
    expect(h.counts).toEqual([3, 4, 4]);
    expect(h.kv.onDisk('settings.json')?.[`seenSizes:${SCOPE}`]).toMatchObject({
      [`${FOLDER}/d.pdf`]: 40,
    });
    await h.beat();
    expect(h.downloads).toHaveLength(1);
  });

  it('keeps recorded sizes, so a file that grew while not watching is fetched', async () => {
    const h = harness([['a.pdf', 50]], {}, { [`seenSizes:${SCOPE}`]: { [`${FOLDER}/a.pdf`]: 10 } });
    await h.engine.start();
    await h.beat();
    await h.beat();
    expect(fetched(h)).toEqual(['/home/u/Downloads/a.pdf']);
  });

  it('saves the seen map only after a poll that attempted a download', async () => {
    const h = harness([['a.pdf', 10]]);
    await h.engine.start();
    const saves = h.kv.saves.length;
    await h.beat();
    h.folder.put('new.txt', 5);
    await h.beat();
    expect(h.kv.saves).toHaveLength(saves);
    await h.beat();
    expect(h.kv.saves).toHaveLength(saves + 1);
  });
});

describe('the stability rule', () => {
  it.each<[string, number[], number]>([
    ['a file that keeps growing waits for two equal sizes', [10, 20, 30, 30], 4],
    ['a file of size 0 waits until it has a positive size', [0, 0, 0, 7, 7], 5],
    ['a file that becomes empty waits', [5, 0, 0, 5], 4],
  ])('%s', async (_case, sizes, fetchedAt) => {
    const h = harness();
    await h.engine.start();
    for (const [index, size] of sizes.entries()) {
      h.folder.put('f.bin', size);
      await h.beat();
      expect(h.downloads.length, `after poll ${index + 1}`).toBe(index + 1 >= fetchedAt ? 1 : 0);
    }
    expect(h.downloads[0]?.expectedSize).toBe(sizes.at(-1));
  });

  it('fetches a downloaded file again to the same name when it grows, never when it shrinks', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('log.txt', 100);
    await h.beat();
    await h.beat();
    h.folder.put('log.txt', 50);
    await h.beat();
    await h.beat();
    expect(fetched(h)).toEqual(['/home/u/Downloads/log.txt']);
    h.folder.put('log.txt', 150);
    await h.beat();
    await h.beat();
    expect(fetched(h)).toEqual(['/home/u/Downloads/log.txt', '/home/u/Downloads/log.txt']);
    expect(h.downloads.map((d) => d.expectedSize)).toEqual([100, 150]);
  });

  it('never fetches a path recorded without a size, whatever its size becomes', async () => {
    const h = harness([], {}, { [`seen:${SCOPE}`]: [`${FOLDER}/old.iso`] });
    await h.engine.start();
    for (const size of [10, 10, 999, 999, 999]) {
      h.folder.put('old.iso', size);
      await h.beat();
    }
    expect(h.downloads).toEqual([]);
  });

  it('forgets a pending file that is removed, so it starts over when it returns', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('gone.txt', 5);
    await h.beat();
    h.folder.remove('gone.txt');
    await h.beat();
    expect(h.engine.pending.has(`${FOLDER}/gone.txt`)).toBe(false);
    h.folder.put('gone.txt', 5);
    await h.beat();
    expect(h.downloads).toEqual([]);
    await h.beat();
    expect(h.downloads).toHaveLength(1);
  });

  it('neither counts nor fetches folders', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('sub', -1);
    h.folder.put('dir', 4096, { mode: 0o40755 });
    h.folder.put('sftp-dir', 0, { mode: 0x800001ed });
    h.folder.put('file.txt', 4096, { mode: 0o100644 });
    await h.beat();
    await h.beat();
    expect(h.counts).toEqual([1, 1]);
    expect(fetched(h)).toEqual(['/home/u/Downloads/file.txt']);
  });
});

describe('failed downloads', () => {
  it('logs a transient failure without a row and tries again two polls later', async () => {
    const h = harness();
    await h.engine.start();
    let attempts = 0;
    h.core.answer('download_remote_file', () => {
      attempts += 1;
      if (attempts === 1) throw new Error('Network error: connection reset by peer');
      return null;
    });
    h.folder.put('x.zip', 9);
    await h.beat();
    await h.beat();
    expect(attempts).toBe(1);
    expect(h.failures).toEqual([]);
    expect(h.warnings).toEqual([
      '[watcher] transient download failure for x.zip: Network error: connection reset by peer',
    ]);
    await h.beat();
    expect(attempts).toBe(1);
    await h.beat();
    expect(attempts).toBe(2);
    expect(h.records.map((r) => r.name)).toEqual(['x.zip']);
  });

  it('reports a failure, retries every second poll and keeps one row per path', async () => {
    const h = harness();
    await h.engine.start();
    h.core.answer('download_remote_file', { error: 'Download failed (404 Not Found)' });
    h.folder.put('x.zip', 9);
    let rows: DownloadFailure[] = [];
    const attemptsAfter: number[] = [];
    for (let poll = 1; poll <= 7; poll += 1) {
      const before = h.failures.length;
      await h.beat();
      for (const failure of h.failures.slice(before)) rows = addFailure(rows, failure);
      attemptsAfter.push(h.core.callsOf('download_remote_file').length);
    }
    expect(attemptsAfter).toEqual([0, 1, 1, 2, 2, 3, 3]);
    expect(h.failures).toHaveLength(3);
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({
      path: `${FOLDER}/x.zip`,
      code: '404',
      title: 'File not found',
    });
    expect(rows[0]).toBe(h.failures[2]);
  });

  it('fails every poll with no local folder set, without asking for a download', async () => {
    const h = harness([], { localFolder: '  ' });
    await h.engine.start();
    h.folder.put('x.zip', 9);
    await h.beat();
    await h.beat();
    await h.beat();
    expect(h.failures.map((f) => [f.name, f.title])).toEqual([
      ['x.zip', 'No download folder'],
      ['x.zip', 'No download folder'],
    ]);
    expect(h.core.callsOf('download_remote_file')).toEqual([]);
  });

  it('turns an unsafe name into a row and keeps a backslash name inside the folder', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('a/../b.txt', 3);
    h.folder.put('sub\\x.txt', 3);
    await h.beat();
    await h.beat();
    expect(h.failures.map((f) => f.message)).toEqual(['Unsafe file name: a/../b.txt']);
    expect(fetched(h)).toEqual(['/home/u/Downloads/x.txt']);
  });

  it('ends a poll quietly when the session is lost, and forgets the file', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('x.zip', 9);
    await h.beat();
    h.folder.buildDownloadRequest = () => Promise.reject(new SessionInvalidatedError());
    await h.beat();
    expect(h.engine.pending.has(`${FOLDER}/x.zip`)).toBe(false);
    h.folder.listError = new SessionInvalidatedError();
    await h.beat();
    expect(h.failures).toEqual([]);
  });

  it('reports a failed listing as a "Watch folder" row and tries again at the next beat', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.listError = new Error('Failed to list folder (503)');
    await h.beat();
    h.folder.listError = 'not an error';
    await h.beat();
    expect(h.failures.map((f) => [f.name, f.path, f.message, f.title])).toEqual([
      ['Watch folder', FOLDER, 'Failed to list folder (503)', 'Server temporarily unavailable'],
      ['Watch folder', FOLDER, 'Poll failed', 'Could not check watch folder'],
    ]);
    h.folder.listError = null;
    await h.beat();
    expect(h.counts).toEqual([0]);
  });

  it('logs a failing notification; the file still counts as downloaded', async () => {
    const h = harness();
    h.core.answer('notification.notify', { error: 'Notification service not available' });
    await h.engine.start();
    h.folder.put('x.zip', 9);
    await h.beat();
    await h.beat();
    await vi.waitFor(() => expect(h.warnings).toHaveLength(1), { timeout: 5000 });
    expect(h.records).toHaveLength(1);
    expect(h.failures).toEqual([]);
    expect(h.warnings[0]).toBe('[watcher] notification failed: Notification service not available');
    await h.beat();
    expect(h.downloads).toHaveLength(1);
  });
});

describe('the end of a run', () => {
  it('cancels running downloads and drops queued ones at stop, recording none of them', async () => {
    const h = harness();
    await h.engine.start();
    const cancelled: string[] = [];
    h.core.answer('cancel_download', ({ localPath }) => {
      cancelled.push(localPath);
      return true;
    });
    const running: ((error: Error) => void)[] = [];
    h.core.answer(
      'download_remote_file',
      () => new Promise<null>((_resolve, reject) => running.push(reject)),
    );
    for (let i = 1; i <= 6; i += 1) h.folder.put(`f${i}.bin`, i);
    await h.beat();
    h.core.fire('watch-heartbeat', null);
    await vi.waitFor(() => expect(running).toHaveLength(4));
    const saves = h.kv.saves.length;
    h.engine.stop();
    expect(cancelled.sort()).toEqual([1, 2, 3, 4].map((i) => `/home/u/Downloads/f${i}.bin`));
    for (const reject of running) reject(new Error('Download cancelled'));
    await vi.waitFor(() => expect(h.engine.downloading).toBe(0));
    expect(h.core.callsOf('download_remote_file')).toHaveLength(4);
    expect(h.records).toEqual([]);
    expect(h.failures).toEqual([]);
    expect(h.kv.saves).toHaveLength(saves);
    expect(h.engine.seen.size).toBe(0);
  });

  it('uses new settings from the next poll on', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('x.zip', 9);
    await h.beat();
    h.engine.updateSettings({ ...h.engine.settings, localFolder: '/media/usb' });
    await h.beat();
    expect(fetched(h)).toEqual(['/media/usb/x.zip']);
  });

  it('sends the direct route with the API key and no token', async () => {
    const h = harness();
    h.folder.buildDownloadRequest = (live) =>
      Promise.resolve({
        mode: 'direct',
        url: `${SERVER}/api/v2/user/files?path=%2FStorage%2FInbox%2Fx.zip`,
        apiKey: 'key',
        serverUrl: live.serverUrl,
      });
    await h.engine.start();
    h.folder.put('x.zip', 9);
    await h.beat();
    await h.beat();
    expect(h.downloads[0]).toMatchObject({ authMode: 'direct', apiKey: 'key', accessToken: null });
  });
});

describe('the download queue', () => {
  it('polls on while at most four download, and a stalled one holds nothing back', async () => {
    const h = harness();
    await h.engine.start();
    const waiting = new Map<string, () => void>();
    let most = 0;
    h.core.answer('download_remote_file', async ({ localPath }) => {
      most = Math.max(most, waiting.size + 1);
      await new Promise<void>((resolve) => waiting.set(localPath, resolve));
      waiting.delete(localPath);
      return null;
    });
    const local = (name: string) => `/home/u/Downloads/${name}`;
    h.folder.put('stalled.bin', 100);
    for (let i = 1; i <= 5; i += 1) h.folder.put(`f${i}.bin`, i);
    h.core.fire('watch-heartbeat', null);
    await vi.waitFor(() => expect(h.engine.polling).toBe(false));
    h.core.fire('watch-heartbeat', null);
    await vi.waitFor(() => expect(waiting.size).toBe(4));

    // Polls go on during the downloads; a file already queued or running is not queued again.
    for (const name of ['f1.bin', 'f2.bin', 'f3.bin']) waiting.get(local(name))?.();
    h.folder.put('late.txt', 3);
    await h.engine.pollNow();
    await h.engine.pollNow();
    await vi.waitFor(() => expect(waiting.has(local('late.txt'))).toBe(true));
    waiting.get(local('late.txt'))?.();
    await vi.waitFor(() => expect(h.records.map((r) => r.name)).toContain('late.txt'));
    expect(h.records.map((r) => r.name)).not.toContain('stalled.bin');
    expect(h.kv.onDisk('settings.json')?.[`seenSizes:${SCOPE}`]).toMatchObject({
      [`${FOLDER}/late.txt`]: 3,
    });

    for (const release of waiting.values()) release();
    await vi.waitFor(() => expect(h.engine.downloading).toBe(0));
    await vi.waitFor(() => expect(waiting.size).toBe(0));
    expect(most).toBe(4);
    const names = h.core.callsOf('download_remote_file').map((args) => args.localPath);
    expect(names.sort()).toEqual(
      ['f1.bin', 'f2.bin', 'f3.bin', 'f4.bin', 'f5.bin', 'late.txt', 'stalled.bin'].map(local),
    );
  });

  it('reports each running download with its progress, and nothing once it ends', async () => {
    const h = harness();
    await h.engine.start();
    let release: () => void = () => undefined;
    h.core.answer(
      'download_remote_file',
      () => new Promise<null>((resolve) => (release = () => resolve(null))),
    );
    h.folder.put('big.iso', 4000);
    await h.beat();
    h.core.fire('watch-heartbeat', null);
    await vi.waitFor(() => expect(h.core.callsOf('download_remote_file')).toHaveLength(1));
    h.core.fire('download-progress', {
      localPath: '/home/u/Downloads/big.iso',
      received: 1000,
      total: 4000,
    });
    h.core.fire('download-progress', { localPath: '/elsewhere/x', received: 1, total: null });
    expect(h.transfers.at(-1)).toMatchObject([
      { name: 'big.iso', path: `${FOLDER}/big.iso`, received: 1000, total: 4000 },
    ]);
    release();
    await vi.waitFor(() => expect(h.transfers.at(-1)).toEqual([]));
  });

  it('passes a local copy kept aside on to the alert', async () => {
    const notes: unknown[] = [];
    const h = harness();
    h.core.answer('download_remote_file', {
      value: { localCopyPath: '/home/u/Downloads/x (local copy 2026-12-14 10-22).zip' },
    });
    const engine = new WatchEngine(
      h.engine.session,
      h.engine.settings,
      { onDownload: () => undefined, onFailure: () => undefined, onPoll: () => undefined },
      {
        storage: h.folder,
        store: new SettingsStore(),
        notify: (name, _settings, detail) => {
          notes.push({ name, ...detail });
          return Promise.resolve();
        },
      },
    );
    await engine.start();
    h.folder.put('x.zip', 9);
    await engine.pollOnce();
    await engine.pollOnce();
    await vi.waitFor(() => expect(notes).toHaveLength(1));
    expect(notes[0]).toEqual({
      name: 'x.zip',
      localPath: '/home/u/Downloads/x.zip',
      localCopyPath: '/home/u/Downloads/x (local copy 2026-12-14 10-22).zip',
    });
    engine.stop();
  });
});

describe('catching up', () => {
  const MARK = `watchedAt:${SCOPE}`;
  const at = (ms: number) => new Date(ms).toISOString();

  it.each([
    ['off', false, 5000, []],
    ['on', true, 5000, ['/home/u/Downloads/new.pdf']],
    ['on, folder never watched', true, undefined, []],
  ])('%s: a file that arrived while stopped', async (_name, catchUp, mark, expected) => {
    const h = harness([], { catchUp }, mark === undefined ? {} : { [MARK]: mark });
    h.folder.put('old.pdf', 10, { last_modified: at(4000) });
    h.folder.put('new.pdf', 20, { last_modified: at(6000) });
    h.folder.put('undated.pdf', 30);
    await h.engine.start();
    await h.beat();
    await h.beat();
    await h.beat();
    expect(fetched(h)).toEqual(expected);
    expect(h.kv.onDisk('settings.json')?.[MARK]).toBeGreaterThan(6000);
  });
});

describe('the heartbeat', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('polls at once and then every 5000 ms when the core heartbeat cannot start', async () => {
    const h = harness([['a.pdf', 1]]);
    h.core.answer('start_watch_heartbeat', { error: 'heartbeat already running elsewhere' });
    await h.engine.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.counts).toEqual([1]);
    expect(h.warnings[0]).toContain('[watcher]');
    expect(h.warnings[0]).toContain('heartbeat already running elsewhere');
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS * 3);
    expect(h.counts).toEqual([1, 1, 1, 1]);
    h.engine.stop();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS * 3);
    expect(h.counts).toHaveLength(4);
  });

  it('asks the core for a 5000 ms heartbeat and polls only on its events', async () => {
    const h = harness();
    await h.engine.start();
    expect(h.core.callsOf('start_watch_heartbeat')).toEqual([{ intervalMs: 5000 }]);
    expect(h.core.listenerCount('watch-heartbeat')).toBe(1);
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS * 3);
    expect(h.counts).toEqual([]);
    h.engine.stop();
    expect(h.core.listenerCount('watch-heartbeat')).toBe(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.core.callsOf('stop_watch_heartbeat').length).toBeGreaterThan(0);
  });

  it('subscribes nothing when stopped while starting', async () => {
    const h = harness([['a.pdf', 1]]);
    h.core.answer('start_watch_heartbeat', { error: 'no heartbeat' });
    const starting = h.engine.start();
    h.engine.stop();
    await starting;
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS * 2);
    expect(h.core.listenerCount('watch-heartbeat')).toBe(0);
    expect(h.core.callsOf('start_watch_heartbeat')).toEqual([]);
    expect(h.counts).toEqual([]);
  });

  it('reports a failed start as a "Watch folder" row and absorbs the folder at the next tick', async () => {
    const h = harness([['old.pdf', 10]]);
    h.folder.listError = new Error('error sending request for url (https://www.example.invalid/)');
    await h.engine.start();
    expect(h.failures.map((f) => f.name)).toEqual(['Watch folder']);
    expect(h.core.listenerCount('watch-heartbeat')).toBe(1);
    h.folder.listError = null;
    await h.beat();
    h.folder.put('new.pdf', 5);
    await h.beat();
    await h.beat();
    await h.beat();
    expect(fetched(h)).toEqual(['/home/u/Downloads/new.pdf']);
  });
});
