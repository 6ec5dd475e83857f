import { describe, expect, it } from 'vitest';
import { encodeStoragePath, isFolderEntry, isInStorage, joinStoragePath } from './paths';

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
    ['/Storage/../etc', true],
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

describe('joinStoragePath', () => {
  it.each([
    ['/Storage/', 'New', '/Storage/New'],
    ['/Storage', 'New', '/Storage/New'],
    ['', 'New', '/New'],
    ['/', 'New', '/New'],
    ['/Storage//', 'a/b', '/Storage/a/b'],
  ])('%j + %j is %j', (parent, name, path) => {
    expect(joinStoragePath(parent, name)).toBe(path);
  });
});
