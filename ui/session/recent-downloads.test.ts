import { describe, expect, it } from 'vitest';
import { installFakeCore } from '../platform/fake';
import {
  downloadedToday,
  EMPTY_RECENT_LOG,
  formatSize,
  localDay,
  MAX_RECENT,
  parseRecentLog,
  recordDownload,
  type RecentDownload,
} from './recent-downloads';
import { SettingsStore } from './settings-store';

function item(name: string, at: number, extra: Partial<RecentDownload> = {}): RecentDownload {
  return {
    name,
    path: `/Storage/${name}`,
    localPath: `/home/me/In/${name}`,
    size: 10,
    at,
    ...extra,
  };
}

// Local times, so that the day boundary is the user's midnight whatever zone the tests run in.
const evening = new Date(2026, 11, 14, 23, 59).getTime();
const nextMorning = new Date(2026, 11, 15, 0, 1).getTime();

describe('recent downloads', () => {
  it('lists the newest first and keeps only the last 50', () => {
    let log = EMPTY_RECENT_LOG;
    for (let i = 0; i < MAX_RECENT + 3; i += 1) log = recordDownload(log, item(`f${i}`, evening));
    expect(log.items).toHaveLength(MAX_RECENT);
    expect(log.items[0]?.name).toBe(`f${MAX_RECENT + 2}`);
    expect(log.items.at(-1)?.name).toBe('f3');
    // The day's count is not capped by the list.
    expect(downloadedToday(log, evening)).toBe(MAX_RECENT + 3);
  });

  it.each([
    ['the same local day', evening, evening, 3],
    ['after local midnight, before anything new arrived', evening, nextMorning, 0],
  ])('counts today on %s', (_case, at, now, expected) => {
    let log = EMPTY_RECENT_LOG;
    for (let i = 0; i < 3; i += 1) log = recordDownload(log, item(`f${i}`, at));
    expect(downloadedToday(log, now)).toBe(expected);
  });

  it('starts the count again with the first file of a new day, keeping the list', () => {
    let log = recordDownload(EMPTY_RECENT_LOG, item('late', evening));
    log = recordDownload(log, item('early', nextMorning));
    expect(downloadedToday(log, nextMorning)).toBe(1);
    expect(log.items.map((entry) => entry.name)).toEqual(['early', 'late']);
    expect(log.day).toBe(localDay(nextMorning));
  });

  it.each([
    ['nothing stored', undefined, EMPTY_RECENT_LOG],
    ['not an object', [1, 2], EMPTY_RECENT_LOG],
    [
      'a damaged entry among good ones',
      { items: [item('a', 5), { name: 7 }, null, item('b', 6, { size: -1 })], day: 'x', count: 2 },
      { items: [item('a', 5), item('b', 6, { size: null })], day: 'x', count: 2 },
    ],
    [
      'a count that is no count',
      { items: [], day: '2026-12-14', count: 'many' },
      { items: [], day: '2026-12-14', count: 0 },
    ],
  ])('reads %s leniently', (_case, stored, expected) => {
    expect(parseRecentLog(stored)).toEqual(expected);
  });

  it('survives a restart through the store file', async () => {
    const log = recordDownload(
      EMPTY_RECENT_LOG,
      item('a.txt', evening, { localCopyPath: '/home/me/In/a (1).txt' }),
    );
    const before = installFakeCore();
    const kv = before.useStore();
    await new SettingsStore().saveRecent(log);
    const onDisk = kv.onDisk('settings.json');
    before.uninstall();
    // A new page and core, as after a restart, read what the file holds.
    const after = installFakeCore();
    try {
      expect(onDisk).toBeDefined();
      after.useStore().seed('settings.json', onDisk ?? {});
      expect(await new SettingsStore().loadRecent()).toEqual(log);
    } finally {
      after.uninstall();
    }
  });
});

describe('file sizes', () => {
  it.each([
    [null, ''],
    [0, '0 bytes'],
    [1, '1 byte'],
    [999, '999 bytes'],
    [1000, '1 KB'],
    [1500, '1.5 KB'],
    [999_960, '1 MB'],
    [12_345_678, '12 MB'],
    [5_000_000_000_000_000, '5,000 TB'],
  ])('%s reads as "%s"', (size, text) => {
    expect(formatSize(size)).toBe(text);
  });
});
