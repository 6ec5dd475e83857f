import { CoreError, type CoreErrorCode } from '../platform';
import { ListingError, shownName, type NameRefusal } from '../storage';
import { refusalText } from './local-path';

/** One row of the failure list. */
export interface DownloadFailure {
  id: string;
  name: string;
  path: string;
  message: string;
  /** The HTTP status the core reported, or one found in the page's own message. */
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

/** What is known of a failure besides its text: the core's kind, or a listing's status. */
export interface FailureKind {
  code: CoreErrorCode;
  status?: number | undefined;
}

// A status anywhere in the page's own texts: three digits with no letter, digit or underscore on
// either side. The core's failures say their status beside the text.
const ANY_STATUS = /(?<![\p{L}\p{N}_])\d{3}(?![\p{L}\p{N}_])/u;

export const UNKNOWN_ERROR = 'Unknown error';
export const POLL_FAILED = 'Poll failed';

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
const MISSING_FILE_TEXTS = ['no such file or directory', 'os error 2', 'enoent'];

// What the server wrote, as the core quotes it: "Download failed (500 Internal Server Error — body)".
function quotedBody(text: string): string {
  const start = text.indexOf(' — ');
  return start < 0 || !text.endsWith(')') ? '' : text.slice(start + 3, -1).trim();
}

// A failure the core named: its kind decides, never its words, which may quote a server.
function classifyCoreFailure(text: string, kind: FailureKind): FailureClass {
  switch (kind.code) {
    case 'http_status': {
      if (kind.status === undefined) break;
      const code = String(kind.status);
      return { code, ...explainStatus(code, quotedBody(text)) };
    }
    case 'folder_missing':
      return { ...MISSING_FOLDER };
    case 'disk': {
      const lower = text.toLowerCase();
      if (MISSING_FILE_TEXTS.some((s) => lower.includes(s))) return { ...MISSING_FOLDER };
      break;
    }
    default:
      break;
  }
  return { code: null, title: 'Download failed', explanation: text };
}

export function classifyFailure(message: unknown, kind?: FailureKind): FailureClass {
  const trimmed = String(message).trim();
  const text = trimmed === '' ? UNKNOWN_ERROR : trimmed;
  if (kind !== undefined) return classifyCoreFailure(text, kind);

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
  if (MISSING_FILE_TEXTS.some((s) => lower.includes(s))) {
    return { ...MISSING_FOLDER };
  }
  if (lower.includes('poll failed') || lower.includes('failed to list')) {
    return { code: null, title: 'Could not check watch folder', explanation: text };
  }
  return { code: null, title: 'Download failed', explanation: text };
}

/** The kind the core gave a failure, or a refused listing's status. */
export function failureKindOf(error: unknown): FailureKind | undefined {
  if (error instanceof ListingError) return { code: 'http_status', status: error.status };
  return error instanceof CoreError
    ? { code: error.code, ...(error.status === undefined ? {} : { status: error.status }) }
    : undefined;
}

export function makeFailure(
  name: string,
  path: string,
  message: string,
  at: number = Date.now(),
  kind?: FailureKind,
): DownloadFailure {
  return {
    id: `${path === '' ? name : path}:${at}`,
    name,
    path,
    message,
    ...classifyFailure(message, kind),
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
