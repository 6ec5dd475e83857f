import { describe, expect, it } from 'vitest';
import type { RemoteEntry } from '../storage';
import {
  creationParent,
  displayedSelection,
  findNode,
  folderNodes,
  mayHaveSubfolders,
  ROOT_NODE,
  treeKeyAction,
  typeAheadMatch,
  visibleRows,
  updateNode,
  validateSettings,
  type FolderNode,
} from './folder-tree';

const folder = (name: string, parent = '/Storage'): RemoteEntry => ({
  name,
  path: `${parent}/${name}`,
  size: -1,
});

describe('validateSettings', () => {
  it.each([
    ['/Storage/In', '/home/me', null],
    ['  /Storage  ', '/home/me', null],
    ['/Other', '/home/me', 'Choose a watch folder inside Storage'],
    ['/StorageX', '/home/me', 'Choose a watch folder inside Storage'],
    ['', '', 'Choose a watch folder inside Storage'],
    ['/Storage', '   ', 'Choose a local destination folder'],
    [null, '/home/me', 'Choose a watch folder inside Storage'],
    ['/Storage', null, 'Choose a local destination folder'],
  ])('watch %j, local %j: %j', (watchFolder, localFolder, expected) => {
    expect(
      validateSettings({ watchFolder, localFolder } as unknown as {
        watchFolder: string;
        localFolder: string;
      }),
    ).toBe(expected);
  });
});

describe('the folder tree', () => {
  it('keeps only folders, sorted by name, as unloaded nodes', () => {
    const file: RemoteEntry = { name: 'a.txt', path: '/Storage/a.txt', size: 3 };
    const byMode: RemoteEntry = { name: 'beta', path: '/Storage/beta', size: 0, mode: 0o40755 };
    expect(folderNodes([folder('gamma'), file, byMode, folder('Alpha')])).toEqual([
      { name: 'Alpha', path: '/Storage/Alpha', children: [], loaded: false, loading: false },
      { name: 'beta', path: '/Storage/beta', children: [], loaded: false, loading: false },
      { name: 'gamma', path: '/Storage/gamma', children: [], loaded: false, loading: false },
    ]);
  });

  it('replaces a deep node and shares the untouched branches', () => {
    const tree: FolderNode = {
      ...ROOT_NODE,
      loaded: true,
      children: [
        {
          ...folderNodes([folder('A')])[0],
          loaded: true,
          children: folderNodes([folder('X', '/Storage/A')]),
        },
        folderNodes([folder('B')])[0],
      ],
    };
    const next = updateNode(tree, '/Storage/A/X', (node) => ({ ...node, loading: true }));
    expect(findNode(next, '/Storage/A/X')?.loading).toBe(true);
    expect(next.children[1]).toBe(tree.children[1]);
    expect(updateNode(tree, '/Storage/none', (node) => node)).toBe(tree);
  });

  it.each([
    [{ loaded: false, children: [] }, true],
    [{ loaded: true, children: [] }, false],
    [{ loaded: true, children: [ROOT_NODE] }, true],
  ])('a node %j may have subfolders: %s', (state, expected) => {
    expect(mayHaveSubfolders({ ...ROOT_NODE, ...state })).toBe(expected);
  });

  it.each([
    ['/Storage/In', '/Storage/In'],
    ['/Elsewhere', '/Storage'],
    ['', '/Storage'],
    [undefined, '/Storage'],
  ])('the watch folder %j shows as %j and takes new folders', (watchFolder, shown) => {
    expect(displayedSelection(watchFolder)).toBe(shown);
    expect(creationParent(typeof watchFolder === 'string' ? watchFolder : '')).toBe(shown);
  });
});

describe('the tree keys', () => {
  const leaf = (name: string, path: string): FolderNode => ({
    name,
    path,
    children: [],
    loaded: true,
    loading: false,
  });
  const tree: FolderNode = {
    ...ROOT_NODE,
    loaded: true,
    children: [
      {
        name: 'Archive',
        path: '/Storage/Archive',
        children: [leaf('2024', '/Storage/Archive/2024')],
        loaded: true,
        loading: false,
      },
      { name: 'Audio', path: '/Storage/Audio', children: [], loaded: false, loading: false },
      leaf('Inbox', '/Storage/Inbox'),
    ],
  };
  const open = new Set(['/Storage', '/Storage/Archive']);
  const rows = visibleRows(tree, open);

  it('shows the rows of open folders with their level and place', () => {
    expect(rows.map((row) => [row.node.name, row.level, row.posInSet, row.setSize])).toEqual([
      ['Storage', 1, 1, 1],
      ['Archive', 2, 1, 3],
      ['2024', 3, 1, 1],
      ['Audio', 2, 2, 3],
      ['Inbox', 2, 3, 3],
    ]);
  });

  it.each<[string, string, string, ReturnType<typeof treeKeyAction>]>([
    ['down', '/Storage', 'ArrowDown', { kind: 'focus', path: '/Storage/Archive' }],
    [
      'down into an open folder',
      '/Storage/Archive',
      'ArrowDown',
      { kind: 'focus', path: '/Storage/Archive/2024' },
    ],
    ['down at the end', '/Storage/Inbox', 'ArrowDown', null],
    [
      'up out of a folder',
      '/Storage/Audio',
      'ArrowUp',
      { kind: 'focus', path: '/Storage/Archive/2024' },
    ],
    ['up at the top', '/Storage', 'ArrowUp', null],
    [
      'right on a closed folder opens it',
      '/Storage/Audio',
      'ArrowRight',
      { kind: 'toggle', path: '/Storage/Audio' },
    ],
    [
      'right on an open folder enters it',
      '/Storage/Archive',
      'ArrowRight',
      { kind: 'focus', path: '/Storage/Archive/2024' },
    ],
    ['right on a folder without subfolders', '/Storage/Inbox', 'ArrowRight', null],
    [
      'left on an open folder closes it',
      '/Storage/Archive',
      'ArrowLeft',
      { kind: 'toggle', path: '/Storage/Archive' },
    ],
    [
      'left inside goes to the parent',
      '/Storage/Archive/2024',
      'ArrowLeft',
      { kind: 'focus', path: '/Storage/Archive' },
    ],
    [
      'left on a folder without subfolders goes to the parent',
      '/Storage/Inbox',
      'ArrowLeft',
      { kind: 'focus', path: '/Storage' },
    ],
    ['home', '/Storage/Inbox', 'Home', { kind: 'focus', path: '/Storage' }],
    ['end', '/Storage', 'End', { kind: 'focus', path: '/Storage/Inbox' }],
    ['enter chooses', '/Storage/Audio', 'Enter', { kind: 'select', path: '/Storage/Audio' }],
    ['space chooses', '/Storage/Audio', ' ', { kind: 'select', path: '/Storage/Audio' }],
    ['another key', '/Storage', 'Tab', null],
  ])('%s', (_case, focused, key, action) => {
    expect(treeKeyAction(rows, focused, key, open)).toEqual(action);
  });

  it.each<[string, string, string | null]>([
    ['/Storage', 'a', '/Storage/Archive'],
    ['/Storage/Archive', 'a', '/Storage/Audio'],
    ['/Storage/Audio', 'a', '/Storage/Archive'],
    ['/Storage/Archive', 'au', '/Storage/Audio'],
    ['/Storage/Archive', 'AR', '/Storage/Archive'],
    ['/Storage', '2', '/Storage/Archive/2024'],
    ['/Storage', 'z', null],
  ])('from %s, typing %j goes to %s', (focused, typed, target) => {
    expect(typeAheadMatch(rows, focused, typed)).toBe(target);
  });
});
