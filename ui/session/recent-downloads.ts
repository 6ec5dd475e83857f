import { ENGLISH, type Translator } from '../i18n';
/** One file that arrived, as the monitor lists it. */
export interface RecentDownload {
  name: string;
  /** Remote path. */
  path: string;
  /** Where it was written. */
  localPath: string;
  /** Bytes; null when the listing gave none. */
  size: number | null;
  at: number;
  /** A local file of the same name that was kept aside. */
  localCopyPath?: string;
}

/** The recent files and the day's count, both kept across restarts. */
export interface RecentLog {
  items: RecentDownload[];
  /** Local calendar day of `count`, as YYYY-MM-DD. */
  day: string;
  count: number;
}

export const MAX_RECENT = 50;
export const EMPTY_RECENT_LOG: RecentLog = Object.freeze({
  items: [],
  day: '',
  count: 0,
});

/** The local calendar day of a time, as YYYY-MM-DD. */
export function localDay(at: number): string {
  const date = new Date(at);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The newest first, at most MAX_RECENT; the day's count starts again on a new local day. */
export function recordDownload(log: RecentLog, item: RecentDownload): RecentLog {
  const day = localDay(item.at);
  return {
    items: [item, ...log.items].slice(0, MAX_RECENT),
    day,
    count: log.day === day ? log.count + 1 : 1,
  };
}

/** Files downloaded on the local day of `now`. */
export function downloadedToday(log: RecentLog, now: number): number {
  return log.day === localDay(now) ? log.count : 0;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function toItem(value: unknown): RecentDownload | null {
  if (!isRecord(value)) return null;
  const { name, path, localPath, size, at, localCopyPath } = value;
  if (typeof name !== 'string' || typeof path !== 'string' || typeof localPath !== 'string') {
    return null;
  }
  if (typeof at !== 'number' || !Number.isFinite(at)) return null;
  return {
    name,
    path,
    localPath,
    size: typeof size === 'number' && Number.isFinite(size) && size >= 0 ? size : null,
    at,
    ...(typeof localCopyPath === 'string' ? { localCopyPath } : {}),
  };
}

/** What the store holds, read leniently: a damaged entry is dropped, not the whole list. */
export function parseRecentLog(value: unknown): RecentLog {
  if (!isRecord(value)) return EMPTY_RECENT_LOG;
  const items = Array.isArray(value.items)
    ? value.items.map(toItem).filter((item): item is RecentDownload => item !== null)
    : [];
  const day = typeof value.day === 'string' ? value.day : '';
  const count =
    typeof value.count === 'number' && Number.isInteger(value.count) && value.count > 0
      ? value.count
      : 0;
  return { items: items.slice(0, MAX_RECENT), day, count };
}

const UNITS = ['bytes', 'KB', 'MB', 'GB', 'TB'] as const;

/**
 * A size as people read it: 1 byte, 900 bytes, 1.5 KB, 12 MB (powers of 1000, as file managers
 * here), in the translator's words and number format.
 */
export function formatSize(size: number | null, tr: Translator = ENGLISH): string {
  if (size === null) return '';
  let value = size;
  let unit = 0;
  while (value >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  if (unit === 0) return tr.t('size.bytes', { n: size });
  // 999.96 KB reads as 1 MB, not as 1000 KB.
  if (Math.round(value) >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  const rounded = value < 10 ? Math.round(value * 10) / 10 : Math.round(value);
  const shown = tr.number(rounded, Number.isInteger(rounded) ? 0 : 1);
  return tr.t(`size.${UNITS[unit] as Exclude<(typeof UNITS)[number], 'bytes'>}`, { n: shown });
}
