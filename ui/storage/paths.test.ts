import { describe, expect, it } from 'vitest';
import {
  encodeStoragePath,
  FOLDER_NAME_TEXT,
  folderNameProblem,
  isFolderEntry,
  isInStorage,
  joinStoragePath,
  nameProblem,
  normalizeStoragePath,
  refusedNames,
  shownName,
  type NameProblem,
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
    ['a right-to-left override', 'a\u202eb', FOLDER_NAME_TEXT.direction],
    ['a lone half of a UTF-16 pair', 'a\ud800', FOLDER_NAME_TEXT.notUnicode],
    ['256 bytes in 128 letters', 'é'.repeat(128), FOLDER_NAME_TEXT.tooLong],
    ['256 ASCII letters', 'a'.repeat(256), FOLDER_NAME_TEXT.tooLong],
  ])('%s', (_case, name, problem) => {
    expect(folderNameProblem(name)).toBe(problem);
  });
});

describe('nameProblem', () => {
  // Every class of name the rule refuses, at its edges, and the names it must keep as they are.
  it.each<[string, unknown, NameProblem | null]>([
    ['a plain name', 'report.pdf', null],
    ['spaces inside', 'quarterly report final.pdf', null],
    ['a blank at each end, kept as listed', ' b ', null],
    ['only a blank', ' ', null],
    ['letters beyond ASCII', 'Reçu été 東京 Ωμέγα.pdf', null],
    ['letters written right to left', 'قائمة.pdf', null],
    ['a letter outside the basic plane', 'score \u{1d11e}.txt', null],
    ['a ".part" ending', 'report.pdf.part', null],
    ['a hidden name', '.profile', null],
    ["the program's temporary shape", '.0123456789abcdef.corvella-tmp', 'reserved'],
    ['that shape with capitals', '.0123456789ABCDEF.corvella-tmp', null],
    ['that shape one digit short', '.0123456789abcde.corvella-tmp', null],
    ['dots around a name', '..x..', null],
    ['exactly 255 bytes', 'é'.repeat(127) + 'a', null],
    ['exactly 255 ASCII bytes', 'a'.repeat(255), null],
    ['a joiner that some scripts need', 'می\u200cخواهم', null],
    ['a number', 42, 'notText'],
    ['null', null, 'notText'],
    ['no name at all', undefined, 'notText'],
    ['an object', { toString: 'x' }, 'notText'],
    ['a list', ['a'], 'notText'],
    ['nothing', '', 'empty'],
    ['"."', '.', 'dots'],
    ['".."', '..', 'dots'],
    ['a slash', 'a/b', 'separator'],
    ['a climb out', '../x', 'separator'],
    ['a backslash', 'sub\\x.txt', 'separator'],
    ['a trailing slash', 'x/', 'separator'],
    ['a NUL', 'a\u0000b', 'control'],
    ['a line feed', 'a\nb', 'control'],
    ['a tab', 'a\tb', 'control'],
    ['an escape sequence', 'a\u001b[31mb', 'control'],
    ['the last C0 control', 'a\u001f', 'control'],
    ['DEL', 'a\u007f', 'control'],
    ['the first C1 control', '\u0080a', 'control'],
    ['NEL', 'a\u0085b', 'control'],
    ['the last C1 control', 'a\u009f', 'control'],
    ['the first letter after C1', 'a\u00a0b', null],
    ['left-to-right embedding', 'a\u202ab', 'direction'],
    ['right-to-left override', 'invoice\u202efdp.exe', 'direction'],
    ['left-to-right isolate', 'a\u2066b', 'direction'],
    ['pop directional isolate', 'a\u2069b', 'direction'],
    ['left-to-right mark', 'a\u200eb', 'direction'],
    ['right-to-left mark', 'a\u200fb', 'direction'],
    ['Arabic letter mark', 'a\u061cb', 'direction'],
    ['a lone high half', 'a\ud800b', 'notUnicode'],
    ['a lone low half', 'a\udc00b', 'notUnicode'],
    ['halves in the wrong order', 'a\udc00\ud800b', 'notUnicode'],
    ['256 bytes in 128 letters', 'é'.repeat(128), 'tooLong'],
    ['256 ASCII bytes', 'a'.repeat(256), 'tooLong'],
    ['255 bytes in 85 three-byte letters', '東'.repeat(85), null],
    ['258 bytes in 86 three-byte letters', '東'.repeat(86), 'tooLong'],
    ['256 bytes in four-byte letters', '\u{1f600}'.repeat(64), 'tooLong'],
    ['253 bytes and a ".part" ending', 'a'.repeat(253) + '.part', 'tooLong'],
  ])('%s', (_case, name, problem) => {
    expect(nameProblem(name)).toBe(problem);
  });
});

describe('shownName', () => {
  it.each<[string, unknown, string]>([
    ['a plain name unchanged', 'report.pdf', 'report.pdf'],
    ['blanks and letters kept', ' Reçu été ', ' Reçu été '],
    ['a line feed as its code', 'a\nb', 'a[U+000A]b'],
    ['an escape sequence', '\u001b[2J', '[U+001B][2J'],
    ['DEL and C1', '\u007f\u009b', '[U+007F][U+009B]'],
    ['an override', 'invoice\u202efdp.exe', 'invoice[U+202E]fdp.exe'],
    ['a mark', 'a\u061c', 'a[U+061C]'],
    ['a lone half', 'a\udfff', 'a[U+DFFF]'],
    ['a whole pair kept', '\u{1d11e}', '\u{1d11e}'],
    ['a number as JSON', 42, '42'],
    ['null', null, 'null'],
    ['no value', undefined, 'undefined'],
    ['an object as JSON', { toString: 1 }, '{"toString":1}'],
    ['an override inside an object', { a: '\u202e' }, '{"a":"[U+202E]"}'],
    ['a long value cut short', ['x'.repeat(100)], `["${'x'.repeat(78)}…`],
  ])('%s', (_case, name, shown) => {
    expect(shownName(name)).toBe(shown);
  });
});

describe('refusedNames', () => {
  it.each<[string, unknown[], [number, string][]]>([
    ['distinct names in order', ['a', 'b', 'c'], []],
    ['distinct names out of order', ['c', 'a', 'b'], []],
    [
      'the first of two equal names keeps it',
      ['x', 'x', 'x'],
      [
        [1, 'taken'],
        [2, 'taken'],
      ],
    ],
    ['an equal name after others in order', ['a', 'x', 'y', 'x'], [[3, 'taken']]],
    [
      'an equal name after the order broke',
      ['b', 'c', 'a', 'c', 'b'],
      [
        [3, 'taken'],
        [4, 'taken'],
      ],
    ],
    [
      'a name with a folder in it takes nothing from the plain one',
      ['a/b', 'b'],
      [[0, 'separator']],
    ],
    [
      'a refused name first leaves the name free',
      ['b\\', 'b\\', 'b', 'b'],
      [
        [0, 'separator'],
        [1, 'separator'],
        [3, 'taken'],
      ],
    ],
    [
      'a refused name before the order breaks takes nothing',
      ['x', 'a\nb', 'x'],
      [
        [1, 'control'],
        [2, 'taken'],
      ],
    ],
    ['a blank makes another name', ['b', ' b', 'b '], []],
    ['letter case makes another name', ['A', 'a', 'A'], [[2, 'taken']]],
    ['composed and decomposed letters are two names', ['\u00e9', 'e\u0301'], []],
    ['".part" is a name of its own', ['x', 'x.part'], []],
    [
      'a number does not take its text',
      [42, '42', 42],
      [
        [0, 'notText'],
        [2, 'notText'],
      ],
    ],
  ])('%s', (_case, names, refused) => {
    expect([...refusedNames(names)]).toEqual(refused);
  });
});
