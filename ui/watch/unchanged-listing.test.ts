import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DownloadArgs } from '../platform';
import { installFakeCore, jsonReply, type FakeCore, type FakeHttp } from '../platform/fake';
import { DEFAULT_SETTINGS, SettingsStore, type Session } from '../session';
import { StorageClient } from '../storage';
import { WatchEngine } from './engine';
import { testSession } from '../test-fixtures';

// A listing the core answers unchanged is not parsed or walked again. These tests run one engine
// that takes that shortcut beside one that lists in full, over the same listings, and require
// the same decisions after every poll.

const FOLDER = '/Storage/Inbox';

interface Listed {
  name: string;
  size: number;
  time?: string;
}

const session = (): Session => testSession({ directApiKey: 'key' });

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
});

function storage(): StorageClient {
  return new StorageClient({
    freshSession: (live) => Promise.resolve(live),
    forceExchange: (live) => Promise.resolve(live),
    applySession: () => Promise.resolve(),
    signalInvalidated: () => undefined,
  });
}

interface Side {
  engine: WatchEngine;
  downloaded: string[];
  /** Rows reported, as "title: path". */
  failures: string[];
}

/** `failOnce`: files whose first download fails with a reported (not transient) error. */
function side(
  list: Pick<StorageClient, 'listFolder' | 'buildDownloadRequest'>,
  failOnce: string[],
): Side {
  const downloaded: string[] = [];
  const failures: string[] = [];
  const failed = new Set<string>();
  const engine = new WatchEngine(
    session(),
    { ...DEFAULT_SETTINGS, watchFolder: FOLDER, localFolder: '/home/u/Downloads' },
    {
      onDownload: () => undefined,
      onFailure: (failure) => failures.push(`${failure.title}: ${failure.path}`),
      onPoll: () => undefined,
    },
    {
      storage: list,
      store: new SettingsStore(),
      download: (args: DownloadArgs) => {
        const name = args.localPath.slice(args.localPath.lastIndexOf('/') + 1);
        if (failOnce.includes(name) && !failed.has(name)) {
          failed.add(name);
          return Promise.reject(new Error('Permission denied (os error 13)'));
        }
        downloaded.push(name);
        return Promise.resolve(null);
      },
      notify: () => Promise.resolve(),
      warn: () => undefined,
    },
  );
  return { engine, downloaded, failures };
}

async function poll(engine: WatchEngine): Promise<void> {
  await engine.pollNow();
  await vi.waitFor(
    () => {
      if (engine.polling || engine.downloading > 0) throw new Error('still busy');
    },
    { interval: 1 },
  );
}

function setup(failOnce: string[] = []) {
  core = installFakeCore();
  core.useStore();
  const http: FakeHttp = core.useHttp();
  let listing: Listed[] = [];
  http.on(/\/dirs\?path=/, () => jsonReply(200, listing));
  const client = storage();
  const shortcut = side(client, failOnce);
  // The same client with the shortcut hidden: every listing parsed and walked.
  const full = side(
    {
      listFolder: (live, folder) => client.listFolder(live, folder),
      buildDownloadRequest: (live, path) => client.buildDownloadRequest(live, path),
    },
    failOnce,
  );
  return {
    http,
    shortcut,
    full,
    list(entries: Listed[]) {
      listing = entries;
    },
    async pollBoth() {
      await poll(shortcut.engine);
      await poll(full.engine);
    },
  };
}

const state = (s: Side) => ({
  downloaded: [...s.downloaded],
  failures: [...s.failures],
  pending: [...s.engine.pending.entries()].sort(([a], [b]) => a.localeCompare(b)),
  seen: [...s.engine.seen.entries()].sort(([a], [b]) => a.localeCompare(b)),
});

const old: Listed = { name: 'old.txt', size: 10, time: '2026-12-14T10:00:00Z' };

interface Row {
  name: string;
  /** The listings after the first (which is absorbed as existing files), one per poll. */
  listings: Listed[][];
  downloaded: string[];
  failOnce?: string[];
}

const rows: Row[] = [
  {
    name: 'one size differs: the count starts again',
    listings: [
      [old, { name: 'n.txt', size: 5 }],
      [old, { name: 'n.txt', size: 6 }],
      [old, { name: 'n.txt', size: 6 }],
    ],
    downloaded: ['n.txt'],
  },
  {
    name: 'a known file grows while the rest stays',
    listings: [[{ ...old, size: 11 }], [{ ...old, size: 11 }], [{ ...old, size: 11 }]],
    downloaded: ['old.txt'],
  },
  {
    name: 'one time differs, nothing else',
    listings: [
      [old, { name: 'n.txt', size: 5, time: '2026-12-14T10:00:01Z' }],
      [old, { name: 'n.txt', size: 5, time: '2026-12-14T10:00:02Z' }],
      [old, { name: 'n.txt', size: 5, time: '2026-12-14T10:00:02Z' }],
    ],
    downloaded: ['n.txt'],
  },
  {
    name: 'one name differs: a renamed file starts from the beginning',
    listings: [
      [old, { name: 'n.txt', size: 5 }],
      [old, { name: 'm.txt', size: 5 }],
      [old, { name: 'm.txt', size: 5 }],
    ],
    downloaded: ['m.txt'],
  },
  {
    name: 'only the order differs',
    listings: [
      [old, { name: 'n.txt', size: 5 }, { name: 'o.txt', size: 7 }],
      [{ name: 'o.txt', size: 7 }, { name: 'n.txt', size: 5 }, old],
      [{ name: 'o.txt', size: 7 }, { name: 'n.txt', size: 5 }, old],
    ],
    downloaded: ['n.txt', 'o.txt'],
  },
  {
    name: 'a file removed before it was stable, then back',
    listings: [[old, { name: 'n.txt', size: 5 }], [old], [old, { name: 'n.txt', size: 5 }], [old]],
    downloaded: [],
  },
  {
    name: 'a downloaded file is not fetched again while the listing stays',
    listings: [
      [old, { name: 'n.txt', size: 5 }],
      [old, { name: 'n.txt', size: 5 }],
      [old, { name: 'n.txt', size: 5 }],
      [old, { name: 'n.txt', size: 5 }],
    ],
    downloaded: ['n.txt'],
  },
  {
    // A refused name is told once; unchanged listings in between must not make it look gone
    // and back when the next listing is walked whole.
    name: 'a refused name stays told once across unchanged listings',
    listings: [
      ...Array.from({ length: 3 }, () => [old, { name: 'invoice\u202efdp.exe', size: 5 }]),
      [old, { name: 'invoice\u202efdp.exe', size: 5 }, { name: 'p.txt', size: 5 }],
    ],
    downloaded: [],
  },
  {
    name: 'a failed download is tried again two unchanged polls later',
    listings: Array.from({ length: 5 }, () => [old, { name: 'n.txt', size: 5 }]),
    downloaded: ['n.txt'],
    failOnce: ['n.txt'],
  },
  // A changed listing compares each file with the last walk's: none of these may pass as settled.
  {
    name: 'a known file shrinks, stays, then grows past its first size',
    listings: [
      [
        { ...old, size: 8 },
        { name: 'n.txt', size: 1 },
      ],
      [
        { ...old, size: 8 },
        { name: 'n.txt', size: 2 },
      ],
      [
        { ...old, size: 12 },
        { name: 'n.txt', size: 3 },
      ],
      [
        { ...old, size: 12 },
        { name: 'n.txt', size: 4 },
      ],
    ],
    downloaded: ['old.txt'],
  },
  {
    name: 'a name listed twice loses its first copy while another file changes',
    listings: [
      [{ name: 'a.txt', size: 5 }, { name: 'a.txt', size: 7 }, old, { name: 'n.txt', size: 1 }],
      [{ name: 'a.txt', size: 5 }, { name: 'a.txt', size: 7 }, old, { name: 'n.txt', size: 2 }],
      [{ name: 'a.txt', size: 7 }, old, { name: 'n.txt', size: 3 }],
      [{ name: 'a.txt', size: 7 }, old, { name: 'n.txt', size: 4 }],
    ],
    // The first copy at 5 bytes, then the name again once it has 7.
    downloaded: ['a.txt', 'a.txt'],
  },
  {
    name: 'a listing out of name order while one file changes',
    listings: [
      [{ name: 'z.txt', size: 5 }, old, { name: 'n.txt', size: 1 }],
      [old, { name: 'z.txt', size: 5 }, { name: 'n.txt', size: 2 }],
      [{ name: 'n.txt', size: 3 }, { name: 'z.txt', size: 5 }, old],
      [{ name: 'n.txt', size: 3 }, old, { name: 'z.txt', size: 6 }],
      [{ name: 'n.txt', size: 3 }, old, { name: 'z.txt', size: 6 }],
    ],
    downloaded: ['n.txt', 'z.txt', 'z.txt'],
  },
  {
    name: 'a file of size 0 waits, unchanged, until it has a size',
    listings: [
      [old, { name: 'z.txt', size: 0 }],
      [old, { name: 'z.txt', size: 0 }],
      [old, { name: 'z.txt', size: 3 }],
      [old, { name: 'z.txt', size: 3 }],
    ],
    downloaded: ['z.txt'],
  },
];

describe('the unchanged-listing shortcut', () => {
  it.each(rows)('hides no change: $name', async ({ listings, downloaded, failOnce }) => {
    const h = setup(failOnce);
    h.list([old]);
    await h.pollBoth();
    for (const listing of listings) {
      h.list(listing);
      await h.pollBoth();
      expect(state(h.shortcut)).toEqual(state(h.full));
    }
    expect(h.shortcut.downloaded.sort()).toEqual(downloaded);
    // Every repeated listing took the shortcut, so the equal decisions above were tested.
    const repeats = listings.filter(
      (listing, i) => i > 0 && JSON.stringify(listing) === JSON.stringify(listings[i - 1]),
    ).length;
    expect(h.http.unchangedAnswers).toBe(repeats);
  });

  it('still lets a waiting file become ready on the next equal listing', async () => {
    const h = setup();
    h.list([old]);
    await h.pollBoth();
    h.list([old, { name: 'n.txt', size: 5 }]);
    await poll(h.shortcut.engine);
    expect(h.shortcut.downloaded).toEqual([]);
    expect(h.http.unchangedAnswers).toBe(0);

    await poll(h.shortcut.engine);
    expect(h.http.unchangedAnswers).toBe(1);
    expect(h.shortcut.downloaded).toEqual(['n.txt']);
    expect(h.shortcut.engine.pending.size).toBe(0);
  });

  it('lists in full again after a failed listing', async () => {
    const h = setup();
    h.list([old, { name: 'n.txt', size: 5 }]);
    for (let i = 0; i < 3; i += 1) await poll(h.shortcut.engine);
    expect(h.http.unchangedAnswers).toBe(1);
    h.http.once(/\/dirs\?path=/, { status: 500 });
    await poll(h.shortcut.engine);
    const before = h.http.requests.length;
    await poll(h.shortcut.engine);
    expect(h.http.requests[before]?.knownDigest).toBeUndefined();
  });
});
