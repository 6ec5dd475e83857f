import { describe, expect, it } from 'vitest';
import { ListingError, type RemoteEntry } from '../storage';
import { listTree, relativeFolders, type SkippedFolder, type TreeOptions } from './tree';

const ROOT = '/Storage/In';

/** A tree from paths relative to the root: a trailing "/" makes a folder, anything else a file. */
function treeOf(paths: string[]): Map<string, RemoteEntry[]> {
  const folders = new Map<string, RemoteEntry[]>([[ROOT, []]]);
  for (const relative of paths) {
    const isFolder = relative.endsWith('/');
    const parts = relative.split('/').filter((part) => part !== '');
    let parent = ROOT;
    parts.forEach((name, index) => {
      const path = `${parent}/${name}`;
      const folder = isFolder || index < parts.length - 1;
      const siblings = folders.get(parent) as RemoteEntry[];
      if (!siblings.some((entry) => entry.path === path)) {
        siblings.push({ name, path, size: folder ? -1 : 10 });
        if (folder) folders.set(path, []);
      }
      parent = path;
    });
  }
  return folders;
}

function lister(folders: Map<string, RemoteEntry[]>, failing: Record<string, unknown> = {}) {
  const listed: string[] = [];
  let inFlight = 0;
  let mostInFlight = 0;
  const list = async (folder: string): Promise<RemoteEntry[]> => {
    listed.push(folder);
    inFlight += 1;
    mostInFlight = Math.max(mostInFlight, inFlight);
    await new Promise((resolve) => setTimeout(resolve, 0));
    inFlight -= 1;
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- as the client fails
    if (folder in failing) return Promise.reject(failing[folder]);
    return (folders.get(folder) ?? []).map((entry) => ({ ...entry }));
  };
  return { list, listed, mostInFlight: () => mostInFlight };
}

const relative = (path: string) => path.slice(ROOT.length + 1);

describe('listing the tree below the watch folder', () => {
  it.each<[string, string[], TreeOptions, string[], string | null]>([
    ['flat folder', ['a.pdf', 'b.pdf'], {}, ['a.pdf', 'b.pdf'], null],
    [
      'files of every level, the watch folder first',
      ['x/y/deep.pdf', 'top.pdf', 'x/mid.pdf'],
      {},
      ['top.pdf', 'x/mid.pdf', 'x/y/deep.pdf'],
      null,
    ],
    [
      'a folder beyond the depth is not entered',
      ['1/2/3/three.pdf', '1/one.pdf'],
      { maxDepth: 2 },
      ['1/one.pdf'],
      'depth',
    ],
    [
      'folders beyond the count are not entered',
      ['a/1.pdf', 'b/2.pdf', 'c/3.pdf'],
      { maxFolders: 2 },
      ['a/1.pdf', 'b/2.pdf'],
      'folders',
    ],
    ['an empty folder at the depth is no limit', ['1/2/'], { maxDepth: 2 }, [], null],
  ])('%s', async (_case, paths, options, files, limit) => {
    const { list } = lister(treeOf(paths));
    const tree = await listTree(list, ROOT, options);
    expect(tree.files.map((file) => relative(file.path))).toEqual(files);
    expect(tree.limit).toBe(limit);
    expect(tree.skipped).toEqual([]);
  });

  it.each([
    ['..', 'cannot be named'],
    ['a\u0001b', 'control characters'],
    ['a\\b', 'cannot contain'],
    ['x'.repeat(256), 'at most 255 bytes'],
  ])('never enters a folder named %j, and says so', async (name, why) => {
    const folders = treeOf(['ok/1.pdf']);
    const bad = `${ROOT}/${name}`;
    folders.get(ROOT)?.push({ name, path: bad, size: -1 });
    folders.set(bad, [{ name: 'secret.pdf', path: `${bad}/secret.pdf`, size: 1 }]);
    const { list, listed } = lister(folders);
    const tree = await listTree(list, ROOT);
    expect(listed).not.toContain(bad);
    expect(tree.files.map((file) => relative(file.path))).toEqual(['ok/1.pdf']);
    expect(tree.skipped).toHaveLength(1);
    expect(tree.skipped[0]?.path).toBe(bad);
    expect(tree.skipped[0]?.message).toContain(`Unsafe folder name: ${name}`);
    expect(tree.skipped[0]?.message).toContain(why);
  });

  it('lists at most four folders at once', async () => {
    const paths = Array.from({ length: 30 }, (_, i) => `f${i}/g/file.pdf`);
    const counter = lister(treeOf(paths));
    const tree = await listTree(counter.list, ROOT);
    expect(tree.files).toHaveLength(30);
    expect(counter.mostInFlight()).toBe(4);
  });

  it.each<[string, Error, SkippedFolder[]]>([
    [
      'names it with its status',
      new ListingError(403),
      [
        {
          name: 'a',
          path: `${ROOT}/a`,
          message: 'Failed to list folder (403)',
          kind: { code: 'http_status', status: 403 },
        },
      ],
    ],
    ['says nothing of one removed meanwhile', new ListingError(404), []],
    // The status decides, not the words.
    [
      'names one whose text only reads like a removed one',
      new Error('Failed to list folder (404)'),
      [{ name: 'a', path: `${ROOT}/a`, message: 'Failed to list folder (404)' }],
    ],
  ])('goes on past a subfolder that cannot be listed and %s', async (_case, failure, skipped) => {
    const { list } = lister(treeOf(['a/1.pdf', 'b/2.pdf']), { [`${ROOT}/a`]: failure });
    const tree = await listTree(list, ROOT);
    expect(tree.files.map((file) => relative(file.path))).toEqual(['b/2.pdf']);
    expect(tree.skipped).toEqual(skipped);
  });

  it.each([
    ['the watch folder itself', ROOT, () => false],
    ['a subfolder, when the failure concerns every folder', `${ROOT}/a`, () => true],
  ])('fails the whole listing for %s', async (_case, folder, isFatal) => {
    const failure = new Error('error sending request for url (x): could not connect');
    const { list } = lister(treeOf(['a/1.pdf']), { [folder]: failure });
    await expect(listTree(list, ROOT, { isFatal })).rejects.toBe(failure);
  });
});

describe('the local folders of a file', () => {
  it.each([
    ['/Storage/In', '/Storage/In/a.pdf', []],
    ['/Storage/In/', '/Storage/In/x/y/a.pdf', ['x', 'y']],
    ['/', '/x/a.pdf', ['x']],
  ])('%s holds %s in %o', (watchFolder, path, folders) => {
    expect(relativeFolders(watchFolder, path)).toEqual(folders);
  });

  it.each([
    ['/Storage/In', '/Storage/Inbox/a.pdf', 'Not in the watch folder'],
    ['/Storage/In', '/Storage/In/../a.pdf', 'Unsafe folder name: ..'],
    ['/Storage/In', '/Storage/In/x//a.pdf', 'Unsafe folder name: '],
  ])('refuses %s against %s', (watchFolder, path, message) => {
    expect(() => relativeFolders(watchFolder, path)).toThrow(message);
  });
});
