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

/** Whether a path lies in the part of the storage that the program offers. */
export function isInStorage(path: string): boolean {
  const trimmed = trimTrailingSlashes(path);
  const normal = trimmed === '' && path !== '' ? '/' : trimmed;
  return normal === STORAGE_ROOT || normal.startsWith(`${STORAGE_ROOT}/`);
}

export function joinStoragePath(parent: string, name: string): string {
  const base = trimTrailingSlashes(parent);
  return base === '' ? `/${name}` : `${base}/${name}`;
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
