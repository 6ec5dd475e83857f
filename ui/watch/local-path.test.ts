import { describe, expect, it } from 'vitest';
import { localTargetPath, safeFileName } from './local-path';

describe('safeFileName', () => {
  it.each([
    ['report.pdf', 'report.pdf'],
    ['  spaced name.txt  ', 'spaced name.txt'],
    ['sub\\x.txt', 'x.txt'],
    ['a/b/c.txt', 'c.txt'],
    ['./c.txt/.', 'c.txt'],
    ['..x', '..x'],
  ])('%j is stored as %j', (name, stored) => {
    expect(safeFileName(name)).toBe(stored);
  });

  it.each([
    ['a/../b.txt', 'Unsafe file name: a/../b.txt'],
    ['..', 'Unsafe file name: ..'],
    ['x\\..\\y', 'Unsafe file name: x\\..\\y'],
    ['', 'Invalid file name: '],
    [' /./ ', 'Invalid file name:  /./ '],
    ['bad\0name', 'Invalid file name: bad\0name'],
  ])('%j fails with %j', (name, message) => {
    expect(() => safeFileName(name)).toThrow(new Error(message));
  });
});

describe('localTargetPath', () => {
  it.each([
    ['/home/u/Downloads', 'a.txt', '/home/u/Downloads/a.txt'],
    ['/home/u/Downloads///', 'x/etc/passwd', '/home/u/Downloads/passwd'],
  ])('%j + %j is %j', (folder, name, path) => {
    expect(localTargetPath(folder, name)).toBe(path);
  });

  it.each(['/', '///'])('treats the root %j as no folder', (folder) => {
    expect(() => localTargetPath(folder, 'a.txt')).toThrow('Local destination folder is not set');
  });

  it('checks the name before the folder', () => {
    expect(() => localTargetPath('', '../x')).toThrow('Unsafe file name: ../x');
  });
});
