import { shownName, type NameRefusal } from '../storage';
import { refusalText } from './local-path';

/** One row of the failure list. */
export interface DownloadFailure {
  id: string;
  name: string;
  path: string;
  message: string;
  /** Three-digit HTTP status found in the message. */
  code: string | null;
  title: string;
  explanation: string;
  at: number;
  /**
   * Set on the row of a file that is not downloaded because of its name. It outlives a download
   * of the same path, which is then another file that has that name.
   */
  refused?: true;
}

export interface FailureClass {
  code: string | null;
  title: string;
  explanation: string;
}

// "Download failed (404 Not Found — detail)", as the core words a failed download.
const NATIVE_FORM =
  /^download failed\s*\(\s*(\d{3})(?!\d)\s*[^—)]*?(?:\s*[—-]\s*([\s\S]*?))?\s*\)\s*$/i;
// A status anywhere: three digits with no letter, digit or underscore on either side.
const ANY_STATUS = /(?<![\p{L}\p{N}_])\d{3}(?![\p{L}\p{N}_])/u;

const RETRY_LATER =
  'The file could not be downloaded. Leave it in the watch folder and the app will retry on the next check when possible.';

/** The message of a JSON error object inside a text, with its error name when that adds something. */
export function extractJsonMessage(text: string): string | null {
  const start = text.indexOf('{');
  if (start < 0) return null;
  let data: unknown;
  try {
    data = JSON.parse(text.slice(start));
  } catch {
    return null;
  }
  if (typeof data !== 'object' || data === null) return null;
  const { message, error } = data as Record<string, unknown>;
  const m = typeof message === 'string' ? message.trim() : '';
  const e = typeof error === 'string' ? error.trim() : '';
  if (m !== '' && e !== '' && m.toLowerCase() !== e.toLowerCase()) return `${e}: ${m}`;
  return m !== '' ? m : e !== '' ? e : null;
}

export function explainStatus(code: string, detail: string): Omit<FailureClass, 'code'> {
  switch (code) {
    case '404':
      return {
        title: 'File not found',
        explanation:
          'The file is no longer in the watch folder. It may have been moved, renamed, or deleted before the download finished (for example sync moving it to Sent).',
      };
    case '401':
    case '403':
      return {
        title: 'Access denied',
        explanation:
          'The app could not authorize the download. Sign out and sign back in, then try again.',
      };
    case '408':
    case '504':
      return {
        title: 'Download timed out',
        explanation:
          'The server took too long to respond. The app will usually retry automatically on the next check.',
      };
    case '429':
      return {
        title: 'Too many requests',
        explanation: 'The server asked the app to slow down. It will retry on the next check.',
      };
    case '500':
      return {
        title: 'Server error',
        explanation:
          extractJsonMessage(detail) ??
          'The storage server hit an internal error while preparing the file. Try again shortly.',
      };
    case '502':
    case '503':
      return {
        title: 'Server temporarily unavailable',
        explanation:
          'The download proxy could not reach storage (Bad Gateway). This often happens if the file was moved or deleted while downloading, or if the server was briefly overloaded.',
      };
    default:
      return {
        title: `Download failed (${code})`,
        explanation: extractJsonMessage(detail) ?? RETRY_LATER,
      };
  }
}

const MISSING_FOLDER: FailureClass = {
  code: null,
  title: 'Could not save file',
  explanation:
    'The local download folder is missing or the path is invalid. Check that the destination folder still exists, then try again.',
};
// The core's words when the local folder disappears under a running download. What follows is a
// local path, whose digits must not be read as a status.
const FOLDER_REMOVED = /^the download folder was removed during the download:/i;

export function classifyFailure(message: unknown): FailureClass {
  const trimmed = String(message).trim();
  const text = trimmed === '' ? 'Unknown error' : trimmed;

  const native = NATIVE_FORM.exec(text);
  if (native !== null) {
    const code = native[1] ?? '';
    return { code, ...explainStatus(code, (native[2] ?? '').trim()) };
  }

  if (FOLDER_REMOVED.test(text)) return { ...MISSING_FOLDER };

  const status = ANY_STATUS.exec(text);
  if (status !== null) return { code: status[0], ...explainStatus(status[0], text) };

  const lower = text.toLowerCase();
  if (lower.includes('local destination folder is not set')) {
    return {
      code: null,
      title: 'No download folder',
      explanation: 'Choose a local folder in settings before watching.',
    };
  }
  if (['no such file or directory', 'os error 2', 'enoent'].some((s) => lower.includes(s))) {
    return { ...MISSING_FOLDER };
  }
  if (lower.includes('poll failed') || lower.includes('failed to list')) {
    return { code: null, title: 'Could not check watch folder', explanation: text };
  }
  return { code: null, title: 'Download failed', explanation: text };
}

export function makeFailure(
  name: string,
  path: string,
  message: string,
  at: number = Date.now(),
): DownloadFailure {
  return {
    id: `${path === '' ? name : path}:${at}`,
    name,
    path,
    message,
    ...classifyFailure(message),
    at,
  };
}

export const REFUSED_TITLE = {
  name: 'File name not allowed',
  taken: 'Duplicate file name',
} as const;

const RENAME = {
  name: 'Rename the file in the watch folder to have it downloaded.',
  taken: 'Rename one of them in the watch folder to have both downloaded.',
} as const;

/** The row of a listed file that is not downloaded because of its name. */
export function makeRefusal(
  refusal: NameRefusal,
  name: unknown,
  path: string,
  at: number = Date.now(),
): DownloadFailure {
  const message = refusalText(refusal, name);
  const kind = refusal === 'taken' ? 'taken' : 'name';
  return {
    id: `${path}:${at}`,
    name: shownName(name),
    path,
    message,
    // Built here rather than classified: a name may hold digits that read as a status.
    code: null,
    title: REFUSED_TITLE[kind],
    explanation: `${message} ${RENAME[kind]}`,
    at,
    refused: true,
  };
}

export const MAX_FAILURES = 100;

// One row per path, and a refused file's row beside the row of the file that has its path.
function sameRow(a: DownloadFailure, b: DownloadFailure): boolean {
  return a.path === b.path && a.refused === b.refused;
}

/** The list with `failure` at the front, replacing any older row of its path, cut to 100. */
export function addFailure(
  list: readonly DownloadFailure[],
  failure: DownloadFailure,
): DownloadFailure[] {
  return [failure, ...list.filter((row) => !sameRow(row, failure))].slice(0, MAX_FAILURES);
}

/** The list without the row of a path that has now been downloaded. */
export function clearFailureOf(list: readonly DownloadFailure[], path: string): DownloadFailure[] {
  const cleared = (row: DownloadFailure) => row.path === path && row.refused !== true;
  return list.some(cleared) ? list.filter((row) => !cleared(row)) : [...list];
}
