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

/** Why a name cannot be one file or folder name on disk, kept exactly as it is. */
export type NameProblem =
  | 'notText'
  | 'empty'
  | 'dots'
  | 'separator'
  | 'notUnicode'
  | 'control'
  | 'direction'
  | 'tooLong'
  | 'reserved';

export const MAX_NAME_BYTES = 255;
export const MAX_FOLDER_NAME_BYTES = MAX_NAME_BYTES;

// C0 and C1 control characters and DEL.
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f-\u009f]/;
// Characters that steer the direction of the text around them: the embeddings, overrides and
// isolates, which can show "invoice<RLO>fdp.exe" as "invoiceexe.pdf", and also the invisible
// marks LRM, RLM and ALM. The marks cannot move letters, but they move digits and punctuation
// (an RLM before "1 2" shows "2 1") and make two different names look the same, and a file name
// has no use for them.
const DIRECTION_CHARACTER = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
// Half of a UTF-16 pair without its other half: it has no UTF-8 form, so the name cannot be
// written to disk as it is.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
const REFUSED_CHARACTERS = [CONTROL_CHARACTER, DIRECTION_CHARACTER, LONE_SURROGATE]
  .map((re) => re.source)
  .join('|');
const ANY_REFUSED_CHARACTER = new RegExp(REFUSED_CHARACTERS);
const SHOWN_AS_CODE = new RegExp(REFUSED_CHARACTERS, 'g');
// The shape of the core's own temporary files beside a download (a dot, 16 hex digits of a hash
// of the target's name, ".corvella-tmp"): such a name is the program's, and leftovers of that
// shape are removed, so no listed file may take it.
const TEMPORARY_NAME = /^\.[0-9a-f]{16}\.corvella-tmp$/;
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;
// A UTF-16 unit is at most three UTF-8 bytes, so shorter names need no encoding to be measured.
const SURELY_SHORT_ENOUGH = Math.floor(MAX_NAME_BYTES / 3);

/** UTF-8 bytes of a text. */
export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

/**
 * The one rule for a name that the program puts on disk, a downloaded file's or a new folder's:
 * null when the name can be used exactly as it is, else why not. Nothing is trimmed or replaced:
 * blanks at either end, dots and a ".part" ending are kept as they are. Letter case is kept too,
 * and "A" and "a" are two names, as they are to Linux file systems.
 */
export function nameProblem(name: unknown): NameProblem | null {
  if (typeof name !== 'string') return 'notText';
  if (name === '') return 'empty';
  if (name === '.' || name === '..') return 'dots';
  if (name.includes('/') || name.includes('\\')) return 'separator';
  // Listings can hold many thousands of names, nearly all of them printable ASCII, which no rule
  // below refuses and whose bytes are its characters: one simple pass settles those. (The test for
  // refused characters is several times slower in the program's engine, its lookbehind above all.)
  if (PRINTABLE_ASCII.test(name)) {
    if (name.length > MAX_NAME_BYTES) return 'tooLong';
  } else {
    if (ANY_REFUSED_CHARACTER.test(name)) {
      if (LONE_SURROGATE.test(name)) return 'notUnicode';
      if (CONTROL_CHARACTER.test(name)) return 'control';
      return 'direction';
    }
    if (name.length > SURELY_SHORT_ENOUGH && utf8Length(name) > MAX_NAME_BYTES) return 'tooLong';
  }
  if (name.length === 30 && TEMPORARY_NAME.test(name)) return 'reserved';
  return null;
}

const LONGEST_SHOWN_VALUE = 80;

/**
 * A name as it may be shown: the characters that the rule refuses become their code, such as
 * [U+202E], so a listed name cannot reorder, break or hide the text it is shown in. A value that
 * is no text is shown as JSON, cut short.
 */
export function shownName(name: unknown): string {
  let text: string;
  if (typeof name === 'string') {
    text = name;
  } else {
    text = JSON.stringify(name) ?? String(typeof name);
    if (text.length > LONGEST_SHOWN_VALUE) text = `${text.slice(0, LONGEST_SHOWN_VALUE)}…`;
  }
  return text.replace(SHOWN_AS_CODE, (character) => {
    const code = character.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0');
    return `[U+${code}]`;
  });
}

/** Why a listed file gets no local name: the rule refuses its name, or an earlier file has it. */
export type NameRefusal = NameProblem | 'taken';

/**
 * The files of one folder listing that get no local name, by their index in it; every other file's
 * local name is its name exactly as listed. A name that the rule refuses gets none, and when
 * several files have the same name the first listed keeps it and every later one is refused as
 * "taken", so no download ever lands on another's file. Names are compared exactly: Linux file
 * systems tell letter case apart and do not normalise Unicode.
 */
export function refusedNames(names: readonly unknown[]): Map<number, NameRefusal> {
  const refused = new Map<number, NameRefusal>();
  // Servers list a folder in name order, where every name is greater than the one before and so
  // none can repeat. Only a listing out of that order needs the set of names taken, which costs
  // far more in a large folder.
  let last = '';
  let taken: Set<string> | undefined;
  for (let index = 0; index < names.length; index += 1) {
    const name = names[index];
    const problem = nameProblem(name);
    if (problem !== null) {
      refused.set(index, problem);
      continue;
    }
    const text = name as string;
    if (taken === undefined) {
      if (text > last) {
        last = text;
        continue;
      }
      taken = new Set();
      for (let earlier = 0; earlier < index; earlier += 1) {
        if (!refused.has(earlier)) taken.add(names[earlier] as string);
      }
    }
    if (taken.has(text)) refused.set(index, 'taken');
    else taken.add(text);
  }
  return refused;
}

export const FOLDER_NAME_TEXT: Readonly<Record<NameProblem, string>> = {
  notText: 'A folder name must be text.',
  empty: 'Enter a name for the new folder.',
  dots: 'A folder cannot be named "." or "..".',
  separator: 'A folder name cannot contain "/" or "\\".',
  notUnicode: 'A folder name must be valid Unicode text.',
  control: 'A folder name cannot contain control characters.',
  direction: 'A folder name cannot contain characters that change the direction of text.',
  tooLong: 'A folder name can be at most 255 bytes long.',
  reserved: "This name is kept for the program's temporary files.",
};

/** What is wrong with a new folder's name, or null when it is one safe name. */
export function folderNameProblem(name: string): string | null {
  const problem = nameProblem(name);
  return problem === null ? null : FOLDER_NAME_TEXT[problem];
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
