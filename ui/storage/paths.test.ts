import { describe, expect, it } from 'vitest';
import {
  encodeStoragePath,
  FOLDER_NAME_TEXT,
  folderNameProblem,
  isFolderEntry,
  isInStorage,
  joinStoragePath,
  normalizeStoragePath,
} from './paths';

describe('encodeStoragePath', () => {
  it.each([
    ['/Storage/A B', '%2FStorage%2FA%20B'],
    ["/a-_.!~*'()z09", "%2Fa-_.!~*'()z09"],
    ['/x?y&z=1#h+%', '%2Fx%3Fy%26z%3D1%23h%2B%25'],
    ['/é', '%2F%C3%A9'],
  ])('%j becomes %j', (path, encoded) => {
    expect(encodeStoragePath(path)).toBe(encoded);
  });
});

describe('isInStorage', () => {
  it.each<[string, boolean]>([
    ['/Storage', true],
    ['/Storage/', true],
    ['/Storage///', true],
    ['/Storage/a/b', true],
    ['/Storage/../etc', false],
    ['/Storage/a/../../../etc', false],
    ['/Storage/a/../b', true],
    ['/Storage/./a', true],
    ['/Storage/..', false],
    ['/Storage2', false],
    ['/storage', false],
    ['/', false],
    ['///', false],
    ['', false],
    ['Storage', false],
  ])('%j: %s', (path, inside) => {
    expect(isInStorage(path)).toBe(inside);
  });
});

describe('isFolderEntry', () => {
  it.each<[string, { size: number; mode?: number | string }, boolean]>([
    ['size -1 wins over a file mode', { size: -1, mode: 0o100644 }, true],
    ['the SFTPGo directory bit with 0o755', { size: 0, mode: 0x80000000 | 0o755 }, true],
    ['the POSIX directory type', { size: 4096, mode: 0o40755 }, true],
    ['the directory type as an octal text', { size: 4096, mode: '40755' }, true],
    ['an octal text read up to its first non-octal digit', { size: 4096, mode: '40755rwx' }, true],
    ['the mode text 0644', { size: 10, mode: '0644' }, false],
    ['a regular file mode', { size: 10, mode: 0o100644 }, false],
    ['no mode', { size: 10 }, false],
    ['a text without digits', { size: 10, mode: 'drwxr-xr-x' }, false],
    ['a decimal text when octal cannot be read', { size: 10, mode: '9' }, false],
    ['a decimal text with the directory bit', { size: 10, mode: '916384' }, true],
    [
      'an octal reading that stops at 8 is not read again as decimal',
      { size: 10, mode: '16384' },
      false,
    ],
    ['only the low 32 bits count', { size: 10, mode: 2 ** 32 + 0o644 }, false],
    ['a high bit above 32 with the directory bit', { size: 10, mode: 2 ** 33 + 0x4000 }, true],
    ['bit 0x4000 alone', { size: 10, mode: 0x4000 }, true],
  ])('%s', (_case, entry, folder) => {
    expect(isFolderEntry(entry)).toBe(folder);
  });
});

describe('normalizeStoragePath', () => {
  it.each<[string, string | null]>([
    ['/Storage//a/./b/', '/Storage/a/b'],
    ['/Storage/a/..', '/Storage'],
    ['/', '/'],
    ['/..', null],
    ['/a/../../b', null],
    ['Storage/a', null],
    ['', null],
  ])('%j is %j', (path, normal) => {
    expect(normalizeStoragePath(path)).toBe(normal);
  });
});

describe('joinStoragePath', () => {
  it.each<[string, string, string | null]>([
    ['/Storage/', 'New', '/Storage/New'],
    ['/Storage', 'New', '/Storage/New'],
    ['/Storage//', 'a/b', '/Storage/a/b'],
    ['/Storage/In', '..', '/Storage'],
    ['/Storage', '../../../etc', null],
    ['/Storage/In', '../../etc', null],
    ['', 'New', null],
    ['/', 'New', null],
  ])('%j + %j is %j', (parent, name, path) => {
    expect(joinStoragePath(parent, name)).toBe(path);
  });
});

describe('folderNameProblem', () => {
  it.each<[string, string, string | null]>([
    ['a plain name', 'Scans 2026', null],
    ['a name with dots inside', '..hidden..', null],
    ['letters beyond ASCII', 'Reçus été', null],
    ['255 bytes', 'é'.repeat(127) + 'a', null],
    ['nothing', '', FOLDER_NAME_TEXT.empty],
    ['"."', '.', FOLDER_NAME_TEXT.dots],
    ['".."', '..', FOLDER_NAME_TEXT.dots],
    ['a climb out', '../../../etc', FOLDER_NAME_TEXT.separator],
    ['a slash', 'a/b', FOLDER_NAME_TEXT.separator],
    ['a backslash', 'a\\b', FOLDER_NAME_TEXT.separator],
    ['a new line', 'a\nb', FOLDER_NAME_TEXT.control],
    ['a NUL', 'a\u0000', FOLDER_NAME_TEXT.control],
    ['DEL', 'a\u007f', FOLDER_NAME_TEXT.control],
    ['a C1 control', 'a\u0085', FOLDER_NAME_TEXT.control],
    ['256 bytes in 128 letters', 'é'.repeat(128), FOLDER_NAME_TEXT.tooLong],
    ['256 ASCII letters', 'a'.repeat(256), FOLDER_NAME_TEXT.tooLong],
  ])('%s', (_case, name, problem) => {
    expect(folderNameProblem(name)).toBe(problem);
  });
});
