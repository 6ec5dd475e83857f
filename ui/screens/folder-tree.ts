import {
  isFolderEntry,
  isInStorage,
  normalizeStoragePath,
  STORAGE_ROOT,
  type RemoteEntry,
} from '../storage';
import type { WatchSettings } from '../session';

export interface FolderNode {
  name: string;
  path: string;
  children: FolderNode[];
  loaded: boolean;
  loading: boolean;
}

export const ROOT_NODE: Readonly<FolderNode> = Object.freeze({
  name: 'Storage',
  path: STORAGE_ROOT,
  children: [],
  loaded: false,
  loading: false,
});

export const SETUP_TEXT = {
  noWatchFolder: 'Choose a watch folder inside Storage',
  noLocalFolder: 'Choose a local destination folder',
  saveFailed: 'Failed to save settings',
  startFailed: 'Failed to start watching',
  loadFailed: 'Failed to load folder',
  createFailed: 'Failed to create folder',
} as const;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Returns the tree with the node at `path` replaced by `change(node)`; the rest is shared. */
export function updateNode(
  tree: FolderNode,
  path: string,
  change: (node: FolderNode) => FolderNode,
): FolderNode {
  if (tree.path === path) return change(tree);
  let changed = false;
  const children = tree.children.map((child) => {
    const next = updateNode(child, path, change);
    if (next !== child) changed = true;
    return next;
  });
  return changed ? { ...tree, children } : tree;
}

export function findNode(tree: FolderNode, path: string): FolderNode | undefined {
  if (tree.path === path) return tree;
  for (const child of tree.children) {
    const found = findNode(child, path);
    if (found !== undefined) return found;
  }
  return undefined;
}

/** The folders of a listing as unloaded nodes, in the user's alphabetical order. */
export function folderNodes(entries: readonly RemoteEntry[]): FolderNode[] {
  return entries
    .filter((entry) => isFolderEntry(entry))
    .sort((a, b) => a.name.localeCompare(b.name))
    .map((entry) => ({
      name: entry.name,
      path: entry.path,
      children: [],
      loaded: false,
      loading: false,
    }));
}

/** Until a folder has been listed it may have subfolders. */
export function mayHaveSubfolders(node: FolderNode): boolean {
  return !node.loaded || node.children.length > 0;
}

/** The folder shown as selected: the watch folder when it lies in the storage, else the root. */
export function displayedSelection(watchFolder: unknown): string {
  const folder = text(watchFolder);
  return (isInStorage(folder) ? normalizeStoragePath(folder) : null) ?? STORAGE_ROOT;
}

/** Where a new folder goes: the target folder when it lies in the storage, else the root. */
export function creationParent(target: string): string {
  return (isInStorage(target) ? normalizeStoragePath(target) : null) ?? STORAGE_ROOT;
}

/** The first thing wrong with the settings, or null. The values themselves are left as typed. */
export function validateSettings(settings: Pick<WatchSettings, 'watchFolder' | 'localFolder'>) {
  if (!isInStorage(text(settings.watchFolder).trim())) return SETUP_TEXT.noWatchFolder;
  if (text(settings.localFolder).trim() === '') return SETUP_TEXT.noLocalFolder;
  return null;
}

/** The message of an error object, else the fallback. */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fallback;
}
