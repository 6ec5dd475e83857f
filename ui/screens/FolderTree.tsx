import { useRef, useState, type KeyboardEvent } from 'react';
import { useTranslator } from '../i18n';
import { STORAGE_ROOT } from '../storage';
import {
  findNode,
  mayHaveSubfolders,
  treeKeyAction,
  typeAheadMatch,
  visibleRows,
  type FolderNode,
} from './folder-tree';
import { ChevronIcon, FolderIcon, FolderOpenIcon, HardDriveIcon, Spinner } from './icons';

export interface FolderTreeProps {
  tree: FolderNode;
  expanded: ReadonlySet<string>;
  selection: string;
  onToggle: (node: FolderNode) => void;
  onSelect: (node: FolderNode) => void;
}

const INDENT_PX = 16;
/** Letters typed within this pause make one type-ahead word. */
const TYPE_AHEAD_PAUSE_MS = 500;

/** The storage folders as a tree after the WAI-ARIA pattern: one tab stop, arrow keys inside. */
export function FolderTree({ tree, expanded, selection, onToggle, onSelect }: FolderTreeProps) {
  const tr = useTranslator();
  const rows = visibleRows(tree, expanded);
  const [focusedPath, setFocusedPath] = useState<string | null>(null);
  const items = useRef(new Map<string, HTMLLIElement>());
  const typed = useRef({ text: '', at: 0 });

  // The focus stays on a row that is shown: the chosen folder, else the root.
  const shown = (path: string | null) =>
    path !== null && rows.some((row) => row.node.path === path) ? path : null;
  const focused = shown(focusedPath) ?? shown(selection) ?? STORAGE_ROOT;

  function moveFocus(path: string): void {
    setFocusedPath(path);
    items.current.get(path)?.focus();
  }

  function onKeyDown(event: KeyboardEvent<HTMLUListElement>): void {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const action = treeKeyAction(rows, focused, event.key, expanded);
    if (action !== null) {
      event.preventDefault();
      const node = findNode(tree, action.path);
      if (node === undefined) return;
      if (action.kind === 'focus') moveFocus(action.path);
      else if (action.kind === 'toggle') onToggle(node);
      else onSelect(node);
      return;
    }
    if (event.key.length !== 1 || event.key === ' ') return;
    const now = event.timeStamp;
    const text =
      now - typed.current.at > TYPE_AHEAD_PAUSE_MS ? event.key : typed.current.text + event.key;
    typed.current = { text, at: now };
    const match = typeAheadMatch(rows, focused, text);
    if (match !== null) {
      event.preventDefault();
      moveFocus(match);
    }
  }

  return (
    <div className="tree">
      <ul className="tree__list" role="tree" aria-label={tr.t('tree.label')} onKeyDown={onKeyDown}>
        {rows.flatMap(({ node, level, setSize, posInSet }) => {
          const isOpen = expanded.has(node.path);
          const selected = node.path === selection;
          const leaf = !mayHaveSubfolders(node);
          const icon =
            node.path === STORAGE_ROOT ? (
              <HardDriveIcon className="tree__icon tree__icon--brand" />
            ) : selected ? (
              <FolderOpenIcon className="tree__icon tree__icon--brand" />
            ) : (
              <FolderIcon className="tree__icon" />
            );
          const depth = level - 1;
          const row = (
            <li
              key={node.path}
              ref={(element) => {
                if (element === null) items.current.delete(node.path);
                else items.current.set(node.path, element);
              }}
              role="treeitem"
              aria-label={node.path === STORAGE_ROOT ? tr.t('tree.root') : node.name}
              aria-level={level}
              aria-setsize={setSize}
              aria-posinset={posInSet}
              aria-expanded={leaf ? undefined : isOpen}
              aria-selected={selected}
              aria-busy={node.loading || undefined}
              tabIndex={node.path === focused ? 0 : -1}
              title={node.path}
              className={selected ? 'tree__row tree__row--selected' : 'tree__row'}
              style={{ paddingLeft: depth * INDENT_PX + 4 }}
              onFocus={() => setFocusedPath(node.path)}
              onClick={() => onSelect(node)}
            >
              {/* The chevron is for the pointer and is named for screen readers; keyboards open
                  folders with the arrow keys, so it takes no tab stop of its own. */}
              <span
                className={leaf ? 'tree__toggle tree__toggle--hidden' : 'tree__toggle'}
                role={leaf ? undefined : 'button'}
                aria-label={leaf ? undefined : tr.t(isOpen ? 'tree.collapse' : 'tree.expand')}
                aria-hidden={leaf || undefined}
                onClick={(event) => {
                  event.stopPropagation();
                  if (!leaf) onToggle(node);
                }}
              >
                {node.loading ? <Spinner /> : <ChevronIcon expanded={isOpen} />}
              </span>
              <span className="tree__label">
                {icon}
                <span className="tree__name">
                  {node.path === STORAGE_ROOT ? tr.t('tree.root') : node.name}
                </span>
              </span>
            </li>
          );
          if (!isOpen || !node.loaded || node.children.length > 0) return [row];
          return [
            row,
            <li
              key={`${node.path}\u0000empty`}
              className="tree__empty"
              role="none"
              aria-hidden="true"
              style={{ paddingLeft: (depth + 1) * INDENT_PX + 28 }}
            >
              {tr.t('tree.empty')}
            </li>,
          ];
        })}
      </ul>
    </div>
  );
}
