export const STORAGE_ROOT = '/Storage';

/**
 * Percent-encodes a whole storage path, separators included: everything but the ASCII letters
 * and digits and - _ . ! ~ * ' ( ).
 */
export function encodeStoragePath(path: string): string {
  return encodeURIComponent(path);
}

function trimTrailingSlashes(path: string): string {
  let end = path.length;
  while (end > 0 && path[end - 1] === '/') end -= 1;
  return path.slice(0, end);
}

/**
 * An absolute path with empty and "." segments dropped and ".." applied, or null when it is not
 * absolute or climbs above "/".
 */
export function normalizeStoragePath(path: string): string | null {
  if (!path.startsWith('/')) return null;
  const kept: string[] = [];
  for (const segment of path.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') {
      if (kept.length === 0) return null;
      kept.pop();
    } else {
      kept.push(segment);
    }
  }
  return `/${kept.join('/')}`;
}

/** Whether a path, once normalised, lies in the part of the storage that the program offers. */
export function isInStorage(path: string): boolean {
  const normal = normalizeStoragePath(path);
  return normal !== null && (normal === STORAGE_ROOT || normal.startsWith(`${STORAGE_ROOT}/`));
}

/** The normalised path of `name` in `parent`, or null when it would leave the storage root. */
export function joinStoragePath(parent: string, name: string): string | null {
  const joined = normalizeStoragePath(`${trimTrailingSlashes(parent)}/${name}`);
  return joined !== null && isInStorage(joined) ? joined : null;
}

export const FOLDER_NAME_TEXT = {
  empty: 'Enter a name for the new folder.',
  dots: 'A folder cannot be named "." or "..".',
  separator: 'A folder name cannot contain "/" or "\\".',
  control: 'A folder name cannot contain control characters.',
  tooLong: 'A folder name can be at most 255 bytes long.',
} as const;

export const MAX_FOLDER_NAME_BYTES = 255;

// C0 and C1 control characters and DEL.
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f-\u009f]/;

/** What is wrong with a new folder's name, or null when it is one safe name. */
export function folderNameProblem(name: string): string | null {
  if (name === '') return FOLDER_NAME_TEXT.empty;
  if (name === '.' || name === '..') return FOLDER_NAME_TEXT.dots;
  if (name.includes('/') || name.includes('\\')) return FOLDER_NAME_TEXT.separator;
  if (CONTROL_CHARACTER.test(name)) return FOLDER_NAME_TEXT.control;
  if (new TextEncoder().encode(name).length > MAX_FOLDER_NAME_BYTES)
    return FOLDER_NAME_TEXT.tooLong;
  return null;
}

/** One element of a folder listing, as the server sent it, plus its full path. */
export interface RemoteEntry {
  name: string;
  /** Bytes; -1 marks a folder. */
  size: number;
  mode?: number | string;
  path: string;
  [other: string]: unknown;
}

const DIRECTORY_TYPE = 0x4000;
const TYPE_MASK = 0xf000;
const SFTPGO_DIRECTORY = 0x80000000;
const TWO_TO_32 = 2 ** 32;

// Reads leading digits of one base, as parseInt does, but never accepts a sign or blanks.
function leadingNumber(text: string, digits: RegExp, radix: number): number | undefined {
  const match = digits.exec(text);
  return match === null ? undefined : parseInt(match[0], radix);
}

function modeNumber(mode: unknown): number | undefined {
  if (typeof mode === 'number') return Number.isFinite(mode) ? mode : undefined;
  if (typeof mode !== 'string') return undefined;
  return leadingNumber(mode, /^[0-7]+/, 8) ?? leadingNumber(mode, /^[0-9]+/, 10);
}

export function isFolderEntry(entry: Pick<RemoteEntry, 'size' | 'mode'>): boolean {
  if (entry.size === -1) return true;
  const mode = modeNumber(entry.mode);
  if (mode === undefined) return false;
  // The low 32 bits, as an unsigned number, whatever the size or sign of the value that was sent.
  const bits = ((Math.trunc(mode) % TWO_TO_32) + TWO_TO_32) % TWO_TO_32;
  return (
    (bits & TYPE_MASK) === DIRECTORY_TYPE ||
    (bits & DIRECTORY_TYPE) !== 0 ||
    bits >= SFTPGO_DIRECTORY
  );
}
