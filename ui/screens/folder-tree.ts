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

/** One row of the tree as shown: the folders of every expanded folder, in order. */
export interface VisibleRow {
  node: FolderNode;
  /** 1 for the root. */
  level: number;
  parent: string | null;
  setSize: number;
  posInSet: number;
}

export function visibleRows(tree: FolderNode, expanded: ReadonlySet<string>): VisibleRow[] {
  const rows: VisibleRow[] = [];
  const walk = (
    node: FolderNode,
    level: number,
    parent: string | null,
    pos: number,
    of: number,
  ) => {
    rows.push({ node, level, parent, setSize: of, posInSet: pos });
    if (!expanded.has(node.path)) return;
    node.children.forEach((child, index) =>
      walk(child, level + 1, node.path, index + 1, node.children.length),
    );
  };
  walk(tree, 1, null, 1, 1);
  return rows;
}

/** What a key does in the tree: move the focus, open or close a folder, or choose it. */
export type TreeKeyAction =
  | { kind: 'focus'; path: string }
  | { kind: 'toggle'; path: string }
  | { kind: 'select'; path: string }
  | null;

/**
 * The tree's keys, after the WAI-ARIA tree pattern: Up and Down move through the rows shown, Right
 * opens a folder or enters it, Left closes it or goes to its parent, Home and End go to the ends,
 * Enter and Space choose the folder.
 */
export function treeKeyAction(
  rows: readonly VisibleRow[],
  focused: string,
  key: string,
  expanded: ReadonlySet<string>,
): TreeKeyAction {
  const at = rows.findIndex((row) => row.node.path === focused);
  if (at < 0 || rows.length === 0) return null;
  const row = rows[at];
  const focusAt = (index: number): TreeKeyAction => {
    const target = rows[Math.max(0, Math.min(rows.length - 1, index))];
    return target.node.path === focused ? null : { kind: 'focus', path: target.node.path };
  };
  const open = expanded.has(row.node.path);
  switch (key) {
    case 'ArrowDown':
      return focusAt(at + 1);
    case 'ArrowUp':
      return focusAt(at - 1);
    case 'Home':
      return focusAt(0);
    case 'End':
      return focusAt(rows.length - 1);
    case 'ArrowRight':
      if (!mayHaveSubfolders(row.node)) return null;
      if (!open) return { kind: 'toggle', path: row.node.path };
      return rows[at + 1]?.parent === row.node.path ? focusAt(at + 1) : null;
    case 'ArrowLeft':
      if (open && mayHaveSubfolders(row.node)) return { kind: 'toggle', path: row.node.path };
      return row.parent === null ? null : { kind: 'focus', path: row.parent };
    case 'Enter':
    case ' ':
      return { kind: 'select', path: row.node.path };
    default:
      return null;
  }
}

/**
 * Type-ahead: the next row after the focused one (wrapping) whose name starts with the typed
 * text, in any letter case; null when none does.
 */
export function typeAheadMatch(
  rows: readonly VisibleRow[],
  focused: string,
  typed: string,
): string | null {
  if (typed === '') return null;
  const wanted = typed.toLocaleLowerCase();
  const at = rows.findIndex((row) => row.node.path === focused);
  // A repeated first letter moves on; a longer prefix may stay on the focused row.
  const start = typed.length > 1 ? at : at + 1;
  for (let step = 0; step < rows.length; step += 1) {
    const row = rows[(start + step + rows.length) % rows.length];
    if (row.node.name.toLocaleLowerCase().startsWith(wanted)) return row.node.path;
  }
  return null;
}
