import { describe, expect, it } from 'vitest';
import type { RemoteEntry } from '../storage';
import {
  creationParent,
  displayedSelection,
  findNode,
  folderNodes,
  mayHaveSubfolders,
  ROOT_NODE,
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
