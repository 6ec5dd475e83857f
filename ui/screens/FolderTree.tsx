import type { ReactNode } from 'react';
import { STORAGE_ROOT } from '../storage';
import { mayHaveSubfolders, type FolderNode } from './folder-tree';
import { ChevronIcon, FolderIcon, FolderOpenIcon, HardDriveIcon, Spinner } from './icons';

export interface FolderTreeProps {
  tree: FolderNode;
  expanded: ReadonlySet<string>;
  selection: string;
  onToggle: (node: FolderNode) => void;
  onSelect: (node: FolderNode) => void;
}

const INDENT_PX = 16;

export function FolderTree({ tree, expanded, selection, onToggle, onSelect }: FolderTreeProps) {
  const rows: ReactNode[] = [];
  const walk = (node: FolderNode, depth: number) => {
    const isOpen = expanded.has(node.path);
    const selected = node.path === selection;
    const toggleHidden = !mayHaveSubfolders(node);
    const icon =
      node.path === STORAGE_ROOT ? (
        <HardDriveIcon className="tree__icon tree__icon--brand" />
      ) : selected ? (
        <FolderOpenIcon className="tree__icon tree__icon--brand" />
      ) : (
        <FolderIcon className="tree__icon" />
      );
    rows.push(
      <li
        key={node.path}
        className={selected ? 'tree__row tree__row--selected' : 'tree__row'}
        style={{ paddingLeft: depth * INDENT_PX + 4 }}
      >
        <button
          type="button"
          className={toggleHidden ? 'tree__toggle tree__toggle--hidden' : 'tree__toggle'}
          aria-label={isOpen ? 'Collapse folder' : 'Expand folder'}
          aria-expanded={isOpen}
          disabled={toggleHidden}
          onClick={() => onToggle(node)}
        >
          {node.loading ? <Spinner /> : <ChevronIcon expanded={isOpen} />}
        </button>
        <button
          type="button"
          className="tree__label"
          aria-current={selected ? 'true' : undefined}
          title={node.path}
          onClick={() => onSelect(node)}
        >
          {icon}
          <span className="tree__name">{node.name}</span>
        </button>
      </li>,
    );
    if (!isOpen) return;
    for (const child of node.children) walk(child, depth + 1);
    if (node.loaded && node.children.length === 0) {
      rows.push(
        <li
          key={`${node.path}\u0000empty`}
          className="tree__empty"
          style={{ paddingLeft: (depth + 1) * INDENT_PX + 28 }}
        >
          No subfolders
        </li>,
      );
    }
  };
  walk(tree, 0);
  return (
    <div className="tree">
      <ul className="tree__list" aria-label="Storage folders">
        {rows}
      </ul>
    </div>
  );
}
