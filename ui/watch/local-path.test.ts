import { describe, expect, it } from 'vitest';
import { localTargetPath, safeFileName } from './local-path';

describe('safeFileName', () => {
  it.each([
    ['report.pdf', 'report.pdf'],
    ['  spaced name.txt  ', '  spaced name.txt  '],
    ['..x', '..x'],
    ['mine.doc.part', 'mine.doc.part'],
  ])('%j is stored as listed', (name, stored) => {
    expect(safeFileName(name)).toBe(stored);
  });

  // The texts name the file in a form that cannot break or reorder the row that shows them.
  it.each<[unknown, string]>([
    [
      'a/../b.txt',
      'Not downloaded: the name "a/../b.txt" contains "/" or "\\", which a file name cannot hold.',
    ],
    [
      'sub\\x.txt',
      'Not downloaded: the name "sub\\x.txt" contains "/" or "\\", which a file name cannot hold.',
    ],
    ['..', 'Not downloaded: ".." is not a file name.'],
    ['', 'Not downloaded: the listing gives this file an empty name.'],
    ['bad\0name', 'Not downloaded: the name "bad[U+0000]name" contains a control character.'],
    ['a\nb', 'Not downloaded: the name "a[U+000A]b" contains a control character.'],
    [
      'invoice\u202efdp.exe',
      'Not downloaded: the name "invoice[U+202E]fdp.exe" contains a character that changes the direction of text, which can disguise the file\'s type.',
    ],
    ['x\ud800', 'Not downloaded: the name "x[U+D800]" is not valid Unicode text.'],
    [
      'é'.repeat(128),
      `Not downloaded: the name "${'é'.repeat(128)}" is 256 bytes long; a file name can have at most 255.`,
    ],
    [
      { name: 'x' },
      'Not downloaded: the listing gives this file a name that is not text ({"name":"x"}).',
    ],
  ])('%j fails with %j', (name, message) => {
    expect(() => safeFileName(name)).toThrow(new Error(message));
  });
});

describe('localTargetPath', () => {
  it.each([
    ['/home/u/Downloads', 'a.txt', '/home/u/Downloads/a.txt'],
    ['/home/u/Downloads///', ' b', '/home/u/Downloads/ b'],
  ])('%j + %j is %j', (folder, name, path) => {
    expect(localTargetPath(folder, name)).toBe(path);
  });

  it.each(['/', '///'])('treats the root %j as no folder', (folder) => {
    expect(() => localTargetPath(folder, 'a.txt')).toThrow('Local destination folder is not set');
  });

  it('checks the name before the folder', () => {
    expect(() => localTargetPath('', '../x')).toThrow('Not downloaded: the name "../x"');
  });
});
