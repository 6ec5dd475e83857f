import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError, type CoreErrorCode, type DownloadArgs } from '../platform';
import { coreFailure, installFakeCore, type FakeCore, type FakeStore } from '../platform/fake';
import {
  DEFAULT_SETTINGS,
  SessionInvalidatedError,
  SettingsStore,
  type Session,
  type WatchSettings,
} from '../session';
import { ListingError, type DownloadRequest, type RemoteEntry } from '../storage';
import {
  HEARTBEAT_INTERVAL_MS,
  refusedInFolders,
  WatchEngine,
  type DownloadRecord,
} from './engine';
import { addFailure, type DownloadFailure } from './failures';
import type { Transfer } from './transfers';
import { testSession } from '../test-fixtures';

const SERVER = 'https://eu.storage.example.invalid';
const FOLDER = '/Storage/Inbox';
const SCOPE = `${SERVER}:${FOLDER}`;

const session = (): Session => testSession({ serverUrl: SERVER });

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

  /** Subfolders below the watch folder: path to listing. */
  readonly below = new Map<string, RemoteEntry[]>();

  /** A file in a subfolder ("x/y"), with the folders on the way. */
  putIn(folder: string, name: string, size: number): void {
    let parent = FOLDER;
    for (const part of folder.split('/')) {
      const path = `${parent}/${part}`;
      const siblings = parent === FOLDER ? this.entries : (this.below.get(parent) ?? []);
      if (!siblings.some((entry) => entry.path === path)) {
        siblings.push({ name: part, size: -1, path });
        this.below.set(path, []);
      }
      parent = path;
    }
    const listing = this.below.get(parent) ?? [];
    this.below.set(
      parent,
      listing
        .filter((entry) => entry.name !== name)
        .concat({ name, size, path: `${parent}/${name}` }),
    );
  }

  listFolder = (_live: Session, folder: string): Promise<RemoteEntry[]> => {
    this.listings += 1;
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- a failure that is no Error must be handled too
    if (this.listError !== null) return Promise.reject(this.listError);
    if (folder !== FOLDER) {
      const listing = this.below.get(folder);
      expect(listing, folder).toBeDefined();
      return Promise.resolve((listing ?? []).map((entry) => ({ ...entry })));
    }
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
  /** What `onOutage` said, in order. */
  outages: (string | null)[];
  leftAlone: number[];
  /** Local folders made for subfolders. */
  madeFolders: string[];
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
  const madeFolders: string[] = [];
  core.answer('ensure_directory', ({ path, localRoot }) => {
    // Made below the chosen folder, which goes along so the core follows no link under it.
    madeFolders.push(localRoot === '/home/u/Downloads' ? path : `${path} (no local root)`);
    return null;
  });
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
  const outages: (string | null)[] = [];
  const leftAlone: number[] = [];
  const engine = new WatchEngine(
    session(),
    { ...DEFAULT_SETTINGS, watchFolder: FOLDER, localFolder: '/home/u/Downloads', ...settings },
    {
      onDownload: (record) => records.push(record),
      onFailure: (failure) => failures.push(failure),
      onPoll: (count) => counts.push(count),
      onTransfers: (list) => transfers.push([...list]),
      onOutage: (detail) => outages.push(detail),
      onLeftAlone: (count) => leftAlone.push(count),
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
    outages,
    leftAlone,
    madeFolders,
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

  it('records a finished download on the disk alone, never rewriting the whole map', async () => {
    const h = harness([['a.pdf', 10]]);
    await h.engine.start();
    const saves = h.kv.saves.length;
    await h.beat();
    h.folder.put('new.txt', 5);
    h.folder.put('other.txt', 6);
    await h.beat();
    expect(h.kv.memberSets).toEqual([]);
    await h.beat();
    expect(h.kv.saves).toHaveLength(saves);
    expect(h.kv.memberSets).toEqual([
      ['settings.json', `seenSizes:${SCOPE}`],
      ['settings.json', `seenSizes:${SCOPE}`],
    ]);
    expect(h.kv.onDisk('settings.json')?.[`seenSizes:${SCOPE}`]).toEqual({
      [`${FOLDER}/a.pdf`]: 10,
      [`${FOLDER}/new.txt`]: 5,
      [`${FOLDER}/other.txt`]: 6,
    });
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
      if (attempts === 1) throw coreFailure('Network error: connection reset by peer', 'network');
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
    h.core.answer('download_remote_file', {
      error: 'Download failed (404 Not Found)',
      code: 'http_status',
      status: 404,
    });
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

  it.each<[string, string, CoreErrorCode, number | undefined, boolean]>([
    ['a cancelled call', 'Download cancelled', 'cancelled', undefined, false],
    [
      'no answer',
      'Network error: error sending request for url (x): refused',
      'network',
      undefined,
      false,
    ],
    ['a body cut short', 'Could not read file data: broken', 'network', undefined, false],
    [
      'fewer bytes',
      'Incomplete download: got 5 bytes, remote size was 6',
      'incomplete',
      undefined,
      false,
    ],
    [
      'a 404 that speaks of the network',
      'Download failed (404 Not Found — network error)',
      'http_status',
      404,
      true,
    ],
    ['a 404 whose body says cancelled', 'Download cancelled', 'http_status', 404, true],
    ['an empty file', 'Download was empty', 'empty', undefined, true],
    ['a full disk', 'No space left on device (os error 28)', 'disk', undefined, true],
    ['a kind of no meaning here', 'incomplete download', 'failed', undefined, true],
  ])(
    '%s: the kind decides the row (%s), not the words',
    async (_case, error, code, status, row) => {
      const h = harness();
      await h.engine.start();
      h.core.answer('download_remote_file', {
        error,
        code,
        ...(status === undefined ? {} : { status }),
      });
      h.folder.put('x.zip', 9);
      await h.beat();
      await h.beat();
      expect(h.core.callsOf('download_remote_file')).toHaveLength(1);
      expect(h.failures.map((f) => f.message)).toEqual(row ? [error] : []);
    },
  );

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

  it('turns an unsafe name into a row and never rewrites a backslash name', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('a/../b.txt', 3);
    h.folder.put('sub\\x.txt', 3);
    await h.beat();
    await h.beat();
    expect(h.failures.map((f) => f.message)).toEqual([
      'Not downloaded: the name "a/../b.txt" contains "/" or "\\", which a file name cannot hold.',
      'Not downloaded: the name "sub\\x.txt" contains "/" or "\\", which a file name cannot hold.',
    ]);
    expect(fetched(h)).toEqual([]);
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
    h.folder.listError = new ListingError(404);
    await h.beat();
    h.folder.listError = 'not an error';
    await h.beat();
    expect(h.failures.map((f) => [f.name, f.path, f.message, f.title])).toEqual([
      ['Watch folder', FOLDER, 'Failed to list folder (404)', 'File not found'],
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

describe('local names', () => {
  const NEVER = [
    'a/../b.txt',
    'sub\\x.txt',
    '..',
    '',
    'a\nb',
    'a\u001b[2Jb',
    'a\u0085b',
    'invoice\u202efdp.exe',
    'a\u200fb',
    'x\ud800',
    'é'.repeat(128),
  ];

  it.each<[string, unknown]>([
    ...NEVER.map((name): [string, unknown] => [JSON.stringify(name), name]),
    ['a number', 7],
    ['an object that cannot be made a text', { toString: 1, valueOf: 1 }],
    ['no name', undefined],
  ])('never sends %s to the core, tells it once and does not mark it seen', async (_case, name) => {
    const h = harness();
    await h.engine.start();
    const path = `${FOLDER}/${typeof name === 'string' ? name : (JSON.stringify(name) ?? 'x')}`;
    h.folder.entries.push({ name, size: 3, path } as RemoteEntry);
    let asked = 0;
    h.folder.buildDownloadRequest = () => {
      asked += 1;
      return Promise.reject(new Error('asked'));
    };
    for (let poll = 0; poll < 4; poll += 1) await h.beat();
    expect(h.core.callsOf('download_remote_file')).toEqual([]);
    expect(asked).toBe(0);
    expect(h.failures).toHaveLength(1);
    expect(h.failures[0]).toMatchObject({ path, refused: true, title: 'File name not allowed' });
    expect(typeof h.failures[0]?.name).toBe('string');
    expect(h.engine.seen.has(path)).toBe(false);
    expect(h.engine.pending.size).toBe(0);
  });

  it('fetches names that must pass exactly as listed', async () => {
    const names = [
      ' b',
      'b ',
      'report.pdf',
      'report.pdf.part',
      'Été 東京.txt',
      'A',
      'a',
      'é'.repeat(127) + 'a',
    ];
    const h = harness();
    await h.engine.start();
    for (const name of names) h.folder.put(name, 4);
    await h.beat();
    await h.beat();
    expect(h.failures).toEqual([]);
    expect(fetched(h).sort()).toEqual(names.map((name) => `/home/u/Downloads/${name}`).sort());
  });

  it('gives a name listed twice to the first file and a row to the second, overwriting nothing', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.entries.push(
      { name: 'x', size: 5, path: `${FOLDER}/x` },
      { name: 'x', size: 9, path: `${FOLDER}/x` },
    );
    for (let poll = 0; poll < 5; poll += 1) await h.beat();
    expect(h.downloads.map((d) => [d.localPath, d.expectedSize])).toEqual([
      ['/home/u/Downloads/x', 5],
    ]);
    expect(h.engine.seen.get(`${FOLDER}/x`)).toBe(5);
    expect(h.failures.map((f) => [f.name, f.title, f.message])).toEqual([
      [
        'x',
        'Duplicate file name',
        'Not downloaded: a file listed before it in the same folder has the same name, "x".',
      ],
    ]);
  });

  it('keeps "b" for the file of that name when another is listed as "a/b"', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('a/b', 7);
    h.folder.put('b', 3);
    await h.beat();
    await h.beat();
    expect(h.downloads.map((d) => [d.localPath, d.expectedSize])).toEqual([
      ['/home/u/Downloads/b', 3],
    ]);
    expect(h.failures.map((f) => f.path)).toEqual([`${FOLDER}/a/b`]);
  });

  it('tells nothing of refused files that were there at the start, until one grows', async () => {
    const h = harness([['a\nb', 5]]);
    await h.engine.start();
    await h.beat();
    await h.beat();
    expect(h.failures).toEqual([]);
    h.folder.put('a\nb', 6);
    await h.beat();
    expect(h.failures.map((f) => f.name)).toEqual(['a[U+000A]b']);
  });

  it('tells a refused file again once it has left the folder and come back', async () => {
    const h = harness();
    await h.engine.start();
    h.folder.put('a\nb', 5);
    await h.beat();
    await h.beat();
    h.folder.remove('a\nb');
    await h.beat();
    expect(h.failures).toHaveLength(1);
    h.folder.put('a\nb', 5);
    await h.beat();
    await h.beat();
    expect(h.failures).toHaveLength(2);
    expect(h.core.callsOf('download_remote_file')).toEqual([]);
  });

  it('refuses a name in a direct call too, before asking for anything', async () => {
    const h = harness();
    await h.engine.start();
    const row = await h.engine.downloadOne({ name: 'a\u202eb', size: 3, path: `${FOLDER}/a` });
    expect(row).toMatchObject({ title: 'File name not allowed', name: 'a[U+202E]b' });
    expect(h.core.callsOf('download_remote_file')).toEqual([]);
  });
});

describe('refusedInFolders', () => {
  const entry = (path: string): RemoteEntry => ({
    name: path.slice(path.lastIndexOf('/') + 1),
    path,
    size: 1,
  });
  it.each<[string, string[], [number, string][]]>([
    ['one name in two folders', ['/S/a/x', '/S/b/x'], []],
    ['a name twice in one folder', ['/S/a/x', '/S/a/x'], [[1, 'taken']]],
    ['a repeat after another folder', ['/S/a/x', '/S/b/x', '/S/a/x'], [[2, 'taken']]],
    ['a folder and a file of the same name', ['/S/x', '/S/x/x'], []],
    ['an unsafe name in one folder only', ['/S/a/x', '/S/b/a\u202eb'], [[1, 'direction']]],
  ])('%s', (_case, paths, expected) => {
    const files = paths.map(entry);
    expect([...refusedInFolders(files)]).toEqual(expected);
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
    for (const reject of running) reject(coreFailure('Download cancelled', 'cancelled'));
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
      arrival: 1,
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

describe('catching up with files that arrived while not watching', () => {
  const MARK = `watchedAt:${SCOPE}`;
  const LEFT = `leftAlone:${SCOPE}`;
  const at = (ms: number) => new Date(ms).toISOString();

  /** A second run over the same store, as the shell makes after a stop and a start. */
  function nextRun(h: Harness, settings: Partial<WatchSettings>) {
    const records: DownloadRecord[] = [];
    const leftAlone: number[] = [];
    const engine = new WatchEngine(
      session(),
      { ...DEFAULT_SETTINGS, watchFolder: FOLDER, localFolder: '/home/u/Downloads', ...settings },
      {
        onDownload: (record) => records.push(record),
        onFailure: () => undefined,
        onPoll: () => undefined,
        onLeftAlone: (count) => leftAlone.push(count),
      },
      { storage: h.folder, store: new SettingsStore(), notify: () => Promise.resolve() },
    );
    const beat = async () => {
      await engine.pollOnce();
      await vi.waitFor(() => expect(engine.downloading).toBe(0), { interval: 1 });
    };
    return { engine, records, leftAlone, beat };
  }

  function awayRun() {
    const h = harness([], {}, { [MARK]: 5000 });
    h.folder.put('old.pdf', 10, { last_modified: at(4000) });
    h.folder.put('new.pdf', 20, { last_modified: at(6000) });
    return h;
  }

  it('says how many it left alone, and remembers them apart from the seen map', async () => {
    const h = awayRun();
    await h.engine.start();
    await h.beat();
    await h.beat();
    expect(fetched(h)).toEqual([]);
    expect(h.leftAlone).toEqual([1]);
    expect(h.engine.leftAlone).toBe(1);
    expect(h.kv.onDisk('settings.json')?.[LEFT]).toEqual({ [`${FOLDER}/new.pdf`]: 20 });
  });

  it('fetches them when catch-up is ticked only after a run that left them alone', async () => {
    const h = awayRun();
    await h.engine.start();
    await h.beat();
    h.engine.stop();

    const later = nextRun(h, { catchUp: true });
    await later.engine.start();
    await later.beat();
    await later.beat();
    expect(later.records.map((r) => r.name)).toEqual(['new.pdf']);
    expect(later.leftAlone).toEqual([]);
    expect(h.kv.onDisk('settings.json')?.[LEFT]).toEqual({});
    later.engine.stop();
  });

  it('fetches them at "Download them now" with the next poll', async () => {
    const h = awayRun();
    await h.engine.start();
    await h.beat();
    await h.engine.downloadLeftAlone();
    await h.beat();
    expect(fetched(h)).toEqual(['/home/u/Downloads/new.pdf']);
    expect(h.leftAlone).toEqual([1, 0]);
    expect(h.kv.onDisk('settings.json')?.[LEFT]).toEqual({});
    await h.beat();
    expect(fetched(h)).toHaveLength(1);
  });

  it('keeps a caught-up file owed when the run ends before it is fetched', async () => {
    const h = harness([], { catchUp: true }, { [MARK]: 5000 });
    h.folder.put('new.pdf', 20, { last_modified: at(6000) });
    await h.engine.start();
    h.engine.stop();

    const later = nextRun(h, {});
    await later.engine.start();
    expect(later.leftAlone).toEqual([1]);
    later.engine.stop();
  });
});

describe('while the services cannot be reached', () => {
  const NO_CONNECT = new CoreError({
    message:
      'error sending request for url (https://www.example.invalid/web/api/sftpgo-user/dirs?path=%2FStorage%2FInbox): could not connect',
    code: 'network',
  });

  it('says so once instead of a row at every poll, and clears it when a listing works', async () => {
    const h = harness([['a.pdf', 1]]);
    await h.engine.start();
    h.folder.listError = NO_CONNECT;
    await h.beat();
    await h.beat();
    h.folder.listError = new ListingError(503);
    await h.beat();
    expect(h.failures).toEqual([]);
    expect(h.outages).toEqual([NO_CONNECT.message, 'Failed to list folder (503)']);
    h.folder.listError = null;
    await h.beat();
    await h.beat();
    expect(h.outages).toEqual([NO_CONNECT.message, 'Failed to list folder (503)', null]);
    expect(h.failures).toEqual([]);
  });

  it('says so when the start itself cannot list, and absorbs the folder once it can', async () => {
    const h = harness([['old.pdf', 10]]);
    h.folder.listError = NO_CONNECT;
    await h.engine.start();
    expect(h.failures).toEqual([]);
    expect(h.outages).toEqual([NO_CONNECT.message]);
    h.folder.listError = null;
    await h.beat();
    await h.beat();
    expect(h.outages).toEqual([NO_CONNECT.message, null]);
    expect(fetched(h)).toEqual([]);
  });

  it('tries a download that found no connection again without a row', async () => {
    const h = harness();
    let attempts = 0;
    h.core.answer('download_remote_file', (args) => {
      attempts += 1;
      if (attempts === 1) throw NO_CONNECT;
      h.downloads.push(args);
      return null;
    });
    await h.engine.start();
    h.folder.put('x.pdf', 5);
    for (let i = 0; i < 5; i++) await h.beat();
    expect(attempts).toBe(2);
    expect(fetched(h)).toEqual(['/home/u/Downloads/x.pdf']);
    expect(h.failures).toEqual([]);
  });
});

describe('subfolders', () => {
  it.each([
    ['off', false, ['/home/u/Downloads/top.pdf'], []],
    [
      'on',
      true,
      ['/home/u/Downloads/top.pdf', '/home/u/Downloads/x/y/deep.pdf'],
      ['/home/u/Downloads/x/y'],
    ],
  ])('%s: a file below the watch folder', async (_case, includeSubfolders, local, made) => {
    const h = harness([], { includeSubfolders });
    h.folder.putIn('x/y', 'old.pdf', 3);
    await h.engine.start();
    h.folder.putIn('x/y', 'deep.pdf', 7);
    h.folder.put('top.pdf', 9);
    await h.beat();
    await h.beat();
    expect(fetched(h).sort()).toEqual(local);
    expect(h.madeFolders).toEqual(made);
    expect(h.counts.at(-1)).toBe(includeSubfolders ? 3 : 1);
    if (includeSubfolders) {
      expect(Object.keys(h.kv.onDisk('settings.json')?.[`seenSizes:${SCOPE}`] ?? {})).toEqual([
        `${FOLDER}/x/y/old.pdf`,
        `${FOLDER}/top.pdf`,
        `${FOLDER}/x/y/deep.pdf`,
      ]);
    }
  });

  it('names a folder that cannot be made locally once, and never enters it', async () => {
    const h = harness([], { includeSubfolders: true });
    h.folder.putIn('ok', 'a.pdf', 1);
    h.folder.entries.push({ name: 'bad\u0007', size: -1, path: `${FOLDER}/bad\u0007` });
    await h.engine.start();
    await h.beat();
    await h.beat();
    expect(h.failures.map((f) => [f.name, f.path])).toEqual([['bad\u0007', `${FOLDER}/bad\u0007`]]);
    expect(h.failures[0]?.message).toContain('Unsafe folder name');
  });
});
