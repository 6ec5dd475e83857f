import { describe, expect, it } from 'vitest';
import { CoreError } from '../platform';
import { ListingError } from '../storage';
import {
  addFailure,
  classifyFailure,
  clearFailureOf,
  extractJsonMessage,
  failureKindOf,
  makeFailure,
  makeRefusal,
  MAX_FAILURES,
  type FailureKind,
} from './failures';

const NOT_FOUND =
  'The file is no longer in the watch folder. It may have been moved, renamed, or deleted before the download finished (for example sync moving it to Sent).';
const RETRY_LATER =
  'The file could not be downloaded. Leave it in the watch folder and the app will retry on the next check when possible.';
const SERVER_ERROR =
  'The storage server hit an internal error while preparing the file. Try again shortly.';
const UNAVAILABLE =
  'The download proxy could not reach storage (Bad Gateway). This often happens if the file was moved or deleted while downloading, or if the server was briefly overloaded.';
const DENIED =
  'The app could not authorize the download. Sign out and sign back in, then try again.';
const TIMED_OUT =
  'The server took too long to respond. The app will usually retry automatically on the next check.';
const SAVE =
  'The local download folder is missing or the path is invalid. Check that the destination folder still exists, then try again.';

describe('classifyFailure', () => {
  it.each<[string, unknown, FailureKind | undefined, string | null, string, string]>([
    // The core's failures: the kind and status decide, and a quoted body only where JSON in it
    // explains more.
    [
      'native 404 with detail',
      'Download failed (404 Not Found — no such key)',
      { code: 'http_status', status: 404 },
      '404',
      'File not found',
      NOT_FOUND,
    ],
    [
      'a 404 whose body says it timed out',
      'Download failed (404 Not Found — upstream timed out)',
      { code: 'http_status', status: 404 },
      '404',
      'File not found',
      NOT_FOUND,
    ],
    [
      'a 500 that quotes another status',
      'Download failed (500 Internal Server Error — 404 page missing)',
      { code: 'http_status', status: 500 },
      '500',
      'Server error',
      SERVER_ERROR,
    ],
    [
      'a local file system that misses the folder',
      'No such file or directory (os error 2)',
      { code: 'disk' },
      null,
      'Could not save file',
      SAVE,
    ],
    [
      "digits in the core's other failures are no status",
      'Incomplete write: disk has 404 bytes, expected 500',
      { code: 'disk' },
      null,
      'Download failed',
      'Incomplete write: disk has 404 bytes, expected 500',
    ],
    [
      'an empty download',
      'Download was empty',
      { code: 'empty' },
      null,
      'Download failed',
      'Download was empty',
    ],
    // The page's own texts: a status anywhere, with the whole text as the detail.
    [
      'a status in words of the page',
      '  download FAILED ( 404  Not Found - gone )  ',
      undefined,
      '404',
      'File not found',
      NOT_FOUND,
    ],
    [
      'native without reason',
      'Download failed (403)',
      { code: 'http_status', status: 403 },
      '403',
      'Access denied',
      DENIED,
    ],
    [
      'native 401',
      'Download failed (401 Unauthorized)',
      { code: 'http_status', status: 401 },
      '401',
      'Access denied',
      DENIED,
    ],
    [
      'native 408',
      'Download failed (408 Request Timeout)',
      { code: 'http_status', status: 408 },
      '408',
      'Download timed out',
      TIMED_OUT,
    ],
    [
      'native 504',
      'Download failed (504 Gateway Timeout)',
      { code: 'http_status', status: 504 },
      '504',
      'Download timed out',
      TIMED_OUT,
    ],
    [
      'native 429',
      'Download failed (429 Too Many Requests)',
      { code: 'http_status', status: 429 },
      '429',
      'Too many requests',
      'The server asked the app to slow down. It will retry on the next check.',
    ],
    [
      'native 500 with JSON error and message',
      'Download failed (500 Internal Server Error — {"error":"Internal","message":"disk full"})',
      { code: 'http_status', status: 500 },
      '500',
      'Server error',
      'Internal: disk full',
    ],
    [
      'native 500 with equal error and message',
      'Download failed (500 Internal Server Error — {"error":"Disk Full","message":"disk full"})',
      { code: 'http_status', status: 500 },
      '500',
      'Server error',
      'disk full',
    ],
    [
      'native 500 without JSON',
      'Download failed (500 Internal Server Error)',
      { code: 'http_status', status: 500 },
      '500',
      'Server error',
      SERVER_ERROR,
    ],
    [
      'native 500, detail over lines',
      'Download failed (500 Internal Server Error — \n{"message":\n"quota"}\n)',
      { code: 'http_status', status: 500 },
      '500',
      'Server error',
      'quota',
    ],
    [
      'native 418 without JSON',
      "Download failed (418 I'm a teapot)",
      { code: 'http_status', status: 418 },
      '418',
      'Download failed (418)',
      RETRY_LATER,
    ],
    [
      'native 418 with JSON error only',
      'Download failed (418 Teapot — {"error":"short and stout"})',
      { code: 'http_status', status: 418 },
      '418',
      'Download failed (418)',
      'short and stout',
    ],
    [
      'native 502',
      'Download failed (502 Bad Gateway)',
      { code: 'http_status', status: 502 },
      '502',
      'Server temporarily unavailable',
      UNAVAILABLE,
    ],
    [
      'listing failure 503',
      'Failed to list folder (503)',
      failureKindOf(new ListingError(503)),
      '503',
      'Server temporarily unavailable',
      UNAVAILABLE,
    ],
    [
      'listing failure 404',
      'Failed to list folder (404)',
      failureKindOf(new ListingError(404)),
      '404',
      'File not found',
      NOT_FOUND,
    ],
    [
      'status then JSON',
      'HTTP 500 {"message":"bucket offline"}',
      undefined,
      '500',
      'Server error',
      'bucket offline',
    ],
    [
      'status with underscore next to it is not one',
      'code_404 and 4041 and x404 and 404x',
      undefined,
      null,
      'Download failed',
      'code_404 and 4041 and x404 and 404x',
    ],
    [
      'first free run wins',
      'a1234 then 429 then 404',
      undefined,
      '429',
      'Too many requests',
      'The server asked the app to slow down. It will retry on the next check.',
    ],
    [
      'four digits in the native form are no code',
      'Download failed (4041 Odd)',
      undefined,
      null,
      'Download failed',
      'Download failed (4041 Odd)',
    ],
    // No code: the table.
    [
      'no folder',
      'Local destination folder is not set',
      undefined,
      null,
      'No download folder',
      'Choose a local folder in settings before watching.',
    ],
    [
      'os error 2',
      'Failed to create /x/y.tmp: No such file or directory (os error 2)',
      undefined,
      null,
      'Could not save file',
      SAVE,
    ],
    ['enoent', 'ENOENT: missing', undefined, null, 'Could not save file', SAVE],
    [
      'the download folder removed under a download',
      'The download folder was removed during the download: /home/u/In',
      { code: 'folder_missing' },
      null,
      'Could not save file',
      SAVE,
    ],
    [
      'a removed download folder whose path holds a number',
      'The download folder was removed during the download: /media/u/disk 404/In',
      { code: 'folder_missing' },
      null,
      'Could not save file',
      SAVE,
    ],
    ['poll failed', 'Poll failed', undefined, null, 'Could not check watch folder', 'Poll failed'],
    [
      'failed to list without status',
      'Failed to list folder',
      undefined,
      null,
      'Could not check watch folder',
      'Failed to list folder',
    ],
    [
      'anything else',
      '  Permission denied  ',
      undefined,
      null,
      'Download failed',
      'Permission denied',
    ],
    ['empty', '   ', undefined, null, 'Download failed', 'Unknown error'],
    ['not a text', 42, undefined, null, 'Download failed', '42'],
  ])('%s', (_case, message, kind, code, title, explanation) => {
    expect(classifyFailure(message, kind)).toEqual({ code, title, explanation });
  });
});

describe('extractJsonMessage', () => {
  it.each<[string, string | null]>([
    ['no brace', null],
    ['broken {"message": ', null],
    ['x {"message":"  m  ","error":" e "}', 'e: m'],
    ['{"message":"Same","error":"same"}', 'Same'],
    ['{"error":"only error"}', 'only error'],
    ['{"message":"","error":""}', null],
    ['{"message":5,"error":"e"}', 'e'],
  ])('%j gives %j', (text, result) => {
    expect(extractJsonMessage(text)).toBe(result);
  });
});

describe('makeFailure', () => {
  it('keeps the message as received and names the row by path and time', () => {
    expect(makeFailure('a.txt', '/Storage/a.txt', ' Download failed (404) ', 1000)).toEqual({
      id: '/Storage/a.txt:1000',
      name: 'a.txt',
      path: '/Storage/a.txt',
      message: ' Download failed (404) ',
      code: '404',
      title: 'File not found',
      explanation: NOT_FOUND,
      at: 1000,
    });
    expect(makeFailure('a.txt', '', 'x', 5).id).toBe('a.txt:5');
  });
});

describe('makeRefusal', () => {
  it('builds the row itself, so digits in a name are not read as a status', () => {
    expect(makeRefusal('control', 'scan 404\n.pdf', '/Storage/In/scan 404\n.pdf', 7)).toEqual({
      id: '/Storage/In/scan 404\n.pdf:7',
      name: 'scan 404[U+000A].pdf',
      path: '/Storage/In/scan 404\n.pdf',
      message: 'Not downloaded: the name "scan 404[U+000A].pdf" contains a control character.',
      code: null,
      title: 'File name not allowed',
      explanation:
        'Not downloaded: the name "scan 404[U+000A].pdf" contains a control character. Rename the file in the watch folder to have it downloaded.',
      at: 7,
      refused: true,
    });
  });

  it.each<[string, Parameters<typeof makeRefusal>, string, string]>([
    [
      'a name that is no text',
      ['notText', { a: 1 }, '/S/{"a":1}'],
      '{"a":1}',
      'File name not allowed',
    ],
    ['a taken name', ['taken', 'x', '/S/x'], 'x', 'Duplicate file name'],
  ])('names the row of %s in text', (_case, args, name, title) => {
    const row = makeRefusal(...args);
    expect([row.name, row.title]).toEqual([name, title]);
  });
});

describe('the failure list', () => {
  const row = (path: string, at: number) => makeFailure(path, path, 'x', at);

  it('keeps one row per path, the newest in front', () => {
    let list = [row('/a', 1), row('/b', 2)].reduce(addFailure, [] as ReturnType<typeof row>[]);
    list = addFailure(list, row('/a', 3));
    expect(list.map((f) => f.id)).toEqual(['/a:3', '/b:2']);
  });

  it('drops the oldest row when a 101st distinct path arrives', () => {
    let list: ReturnType<typeof row>[] = [];
    for (let i = 0; i <= MAX_FAILURES; i += 1) list = addFailure(list, row(`/f${i}`, i));
    expect(list).toHaveLength(MAX_FAILURES);
    expect(list[0]?.path).toBe(`/f${MAX_FAILURES}`);
    expect(list.some((f) => f.path === '/f0')).toBe(false);
  });

  it('removes the row of a path once it has been downloaded', () => {
    const list = [row('/a', 1), row('/b', 2)];
    expect(clearFailureOf(list, '/a').map((f) => f.path)).toEqual(['/b']);
    expect(clearFailureOf(list, '/c')).toEqual(list);
  });

  // A second file listed under a taken name shares the first one's path.
  it('keeps the row of a refused file beside the row of the file that has its path', () => {
    const taken = makeRefusal('taken', 'x', '/x', 2);
    let list = addFailure([row('/x', 1)], taken);
    expect(list.map((f) => f.id)).toEqual(['/x:2', '/x:1']);
    list = addFailure(list, makeRefusal('taken', 'x', '/x', 3));
    list = addFailure(list, row('/x', 4));
    expect(list.map((f) => f.id)).toEqual(['/x:4', '/x:3']);
    expect(clearFailureOf(list, '/x').map((f) => f.id)).toEqual(['/x:3']);
  });
});

describe('what is known of a failure besides its text', () => {
  it.each<[string, unknown, FailureKind | undefined]>([
    ['a refused listing', new ListingError(404), { code: 'http_status', status: 404 }],
    ['a failing backend', new ListingError(503), { code: 'http_status', status: 503 }],
    [
      'a download the server refused',
      new CoreError({
        message: 'Download failed (403 Forbidden)',
        code: 'http_status',
        status: 403,
      }),
      { code: 'http_status', status: 403 },
    ],
    ['no answer', new CoreError({ message: 'x', code: 'network' }), { code: 'network' }],
    ['the words of a refused listing alone', new Error('Failed to list folder (404)'), undefined],
    ['a text', 'Failed to list folder (404)', undefined],
  ])('%s', (_case, error, kind) => {
    expect(failureKindOf(error)).toEqual(kind);
  });
});
