import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Session, WatchSettings } from '../session';
import { useTranslator } from '../i18n';
import {
  folderNameProblem,
  isInStorage,
  joinStoragePath,
  normalizeStoragePath,
  STORAGE_ROOT,
  type RemoteEntry,
} from '../storage';
import {
  creationParent,
  displayedSelection,
  failureText,
  findNode,
  folderNodes,
  ROOT_NODE,
  SETUP_TEXT,
  updateNode,
  validateSettings,
  type FolderNode,
} from './folder-tree';
import { FolderTree } from './FolderTree';
import { ArrowRightIcon } from './icons';

export interface SetupServices {
  listFolder: (session: Session, folder: string) => Promise<RemoteEntry[]>;
  createFolder: (session: Session, path: string) => Promise<void>;
  /** The chosen folder, or null when the user cancelled. */
  chooseFolder: (title: string) => Promise<string | null>;
  /** The login start, owned by the core; absent where there is none. */
  startAtLogin?: {
    read(): Promise<boolean>;
    set(enabled: boolean): Promise<boolean>;
  };
}

export interface SetupScreenProps {
  session: Session;
  settings: WatchSettings;
  onSave: (settings: WatchSettings) => Promise<void>;
  onStart: (settings: WatchSettings) => Promise<void>;
  services: SetupServices;
}

// The root's listing starts as soon as the tree opens.
const OPENING_ROOT: FolderNode = { ...ROOT_NODE, loading: true };

function withFolderInStorage(settings: WatchSettings): WatchSettings {
  const folder = typeof settings.watchFolder === 'string' ? settings.watchFolder : '';
  const normal = isInStorage(folder) ? normalizeStoragePath(folder) : null;
  return { ...settings, watchFolder: normal ?? STORAGE_ROOT };
}

/** An error of the last action; a validation error is shown only while it is still true. */
type ActionError = { text: string; validation: boolean };

export function SetupScreen({ session, settings, onSave, onStart, services }: SetupScreenProps) {
  // Later changes of the shell's settings do not reach the copy the user is editing.
  const tr = useTranslator();
  const [draft, setDraft] = useState<WatchSettings>(() => withFolderInStorage(settings));
  const [actionError, setError] = useState<ActionError | null>(null);
  // The draft that was saved last: "Saved" is true only while the user has changed nothing since.
  const [savedDraft, setSavedDraft] = useState<WatchSettings | null>(null);
  const [busy, setBusy] = useState<'save' | 'start' | null>(null);
  const [tree, setTree] = useState<FolderNode>(OPENING_ROOT);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set([STORAGE_ROOT]));
  const [target, setTarget] = useState(() => displayedSelection(settings.watchFolder));
  const [newName, setNewName] = useState('');
  // The name is checked from the first try to create on, and again at every change.
  const [nameTried, setNameTried] = useState(false);
  const [treeError, setTreeError] = useState<string | null>(null);
  const [startAtLogin, setStartAtLogin] = useState<boolean | null>(null);
  useEffect(() => {
    services.startAtLogin?.read().then(setStartAtLogin, () => setStartAtLogin(null));
  }, [services.startAtLogin]);
  // Applied at once: the entry belongs to the desktop session, not to the saved settings.
  function changeStartAtLogin(enabled: boolean): void {
    setStartAtLogin(enabled);
    services.startAtLogin?.set(enabled).then(setStartAtLogin, (failure: unknown) => {
      setStartAtLogin(!enabled);
      setError({
        text: failureText(failure, tr.t('setup.startAtLoginFailed')),
        validation: false,
      });
    });
  }

  // Listings answered for an earlier tree (another server or user) are dropped.
  const generation = useRef(0);
  const latest = useRef({ session, services, tree });
  useLayoutEffect(() => {
    latest.current = { session, services, tree };
  });

  function loadChildren(path: string): Promise<void> {
    setTree((current) => updateNode(current, path, (node) => ({ ...node, loading: true })));
    setTreeError(null);
    return fetchChildren(path);
  }

  // The second half of a load, for a node already marked loading.
  async function fetchChildren(path: string): Promise<void> {
    const started = generation.current;
    const { session: live, services: current } = latest.current;
    try {
      const children = folderNodes(await current.listFolder(live, path));
      if (started !== generation.current) return;
      setTree((now) =>
        updateNode(now, path, (node) => ({ ...node, children, loaded: true, loading: false })),
      );
    } catch (failure) {
      if (started !== generation.current) return;
      setTreeError(failureText(failure, SETUP_TEXT.loadFailed));
      setTree((now) => updateNode(now, path, (node) => ({ ...node, loading: false })));
    }
  }

  // The tree starts over for each storage account: at opening, and when the server or user changes.
  const { serverUrl, username } = session;
  const account = `${serverUrl}\n${username}`;
  const [treeAccount, setTreeAccount] = useState(account);
  if (account !== treeAccount) {
    setTreeAccount(account);
    setTree(OPENING_ROOT);
    setTreeError(null);
    setExpanded(new Set([STORAGE_ROOT]));
    setTarget(STORAGE_ROOT);
    setDraft(withFolderInStorage);
  }
  useEffect(() => {
    generation.current += 1;
    void fetchChildren(STORAGE_ROOT);
  }, [account]);

  function toggle(node: FolderNode): void {
    if (expanded.has(node.path)) {
      setExpanded((now) => {
        const next = new Set(now);
        next.delete(node.path);
        return next;
      });
    } else {
      setExpanded((now) => new Set(now).add(node.path));
      if (!node.loaded && !node.loading) void loadChildren(node.path);
    }
  }

  function select(node: FolderNode): void {
    if (!isInStorage(node.path)) return;
    setDraft((copy) => ({ ...copy, watchFolder: node.path }));
    setTarget(node.path);
  }

  async function create(): Promise<void> {
    const name = newName.trim();
    setNameTried(true);
    if (folderNameProblem(name) !== null) return;
    const parent = creationParent(target);
    const path = joinStoragePath(parent, name);
    if (path === null) return;
    setTreeError(null);
    try {
      await services.createFolder(session, path);
      // The parent is about to be expanded, so it is listed whenever it is in the tree, loaded or
      // not; otherwise the new folder would be selected but nowhere to be seen.
      const parentNode = findNode(latest.current.tree, parent);
      await loadChildren(parentNode !== undefined ? parent : STORAGE_ROOT);
      setNewName('');
      setNameTried(false);
      setTarget(path);
      setDraft((copy) => ({ ...copy, watchFolder: path }));
      setExpanded((now) => new Set(now).add(parent));
    } catch (failure) {
      setTreeError(failureText(failure, SETUP_TEXT.createFailed));
    }
  }

  async function chooseLocalFolder(): Promise<void> {
    try {
      const chosen = await services.chooseFolder(tr.t('setup.chooserTitle'));
      if (chosen !== null) setDraft((copy) => ({ ...copy, localFolder: chosen }));
    } catch {
      // Without a chooser the folder stays as it is.
    }
  }

  async function submit(action: 'save' | 'start'): Promise<void> {
    const invalid = validateSettings(draft);
    setSavedDraft(null);
    if (invalid !== null) {
      setError({ text: invalid, validation: true });
      return;
    }
    setBusy(action);
    setError(null);
    try {
      if (action === 'save') {
        await onSave(draft);
        setSavedDraft(draft);
      } else {
        await onStart({ ...draft, watching: true });
      }
    } catch (failure) {
      const fallback = action === 'save' ? SETUP_TEXT.saveFailed : SETUP_TEXT.startFailed;
      setError({ text: failureText(failure, fallback), validation: false });
    } finally {
      setBusy(null);
    }
  }

  const selection = displayedSelection(draft.watchFolder);
  const localFolder = typeof draft.localFolder === 'string' ? draft.localFolder : '';
  const nameProblem = nameTried ? folderNameProblem(newName.trim()) : null;
  const error =
    actionError === null || (actionError.validation && validateSettings(draft) !== actionError.text)
      ? null
      : actionError.text;
  const saved = error === null && savedDraft === draft;

  return (
    <div className="screen setup">
      <div className="screen__body setup__body">
        <div className="setup__columns">
          <section className="card setup__card" aria-labelledby="watch-folder-label">
            <h2 id="watch-folder-label" className="card__heading">
              {tr.t('setup.watchFolder')}
            </h2>
            <p className="muted">{tr.t('setup.chooseInStorage')}</p>
            <p className="path-box">
              <span className="muted">{tr.t('setup.selected')}</span> {selection}
            </p>
            {treeError !== null && (
              <div className="error-box" role="alert">
                {tr.shown(treeError)}
              </div>
            )}
            <FolderTree
              tree={tree}
              expanded={expanded}
              selection={selection}
              onToggle={toggle}
              onSelect={select}
            />
            <form
              className="create-row"
              onSubmit={(event) => {
                event.preventDefault();
                void create();
              }}
            >
              <input
                className="field"
                type="text"
                aria-label={tr.t('setup.newSubfolder')}
                placeholder={tr.t('setup.newSubfolder')}
                aria-invalid={nameProblem !== null}
                aria-describedby={nameProblem !== null ? 'new-folder-problem' : undefined}
                value={newName}
                onChange={(event) => setNewName(event.target.value)}
              />
              <button className="button button--secondary" type="submit">
                {tr.t('setup.create')}
              </button>
            </form>
            {nameProblem !== null && (
              <p id="new-folder-problem" className="field-error" role="alert">
                {tr.shown(nameProblem)}
              </p>
            )}
            <p className="muted">{tr.t('setup.autoDownload')}</p>
          </section>
          <ArrowRightIcon className="setup__arrow" />
          <section className="card setup__card" aria-labelledby="local-folder-label">
            <h2 id="local-folder-label" className="card__heading">
              {tr.t('setup.localFolder')}
            </h2>
            <p className="path-box">{localFolder === '' ? tr.t('setup.noFolder') : localFolder}</p>
            <button
              className="button button--secondary"
              type="button"
              onClick={() => void chooseLocalFolder()}
            >
              {tr.t('setup.chooseFolder')}
            </button>
          </section>
        </div>
        <label className="check catch-up">
          <input
            type="checkbox"
            checked={draft.catchUp === true}
            onChange={(event) => {
              const { checked } = event.target;
              setDraft((copy) => ({ ...copy, catchUp: checked }));
            }}
          />
          {tr.t('setup.catchUp')}
        </label>
        <label className="check include-subfolders">
          <input
            type="checkbox"
            checked={draft.includeSubfolders === true}
            onChange={(event) => {
              const { checked } = event.target;
              setDraft((copy) => ({ ...copy, includeSubfolders: checked }));
            }}
          />
          {tr.t('setup.includeSubfolders')}
        </label>
        {services.startAtLogin !== undefined && (
          <fieldset className="card notifications">
            <legend className="card__heading">{tr.t('setup.general')}</legend>
            <label className="check">
              <input
                type="checkbox"
                checked={startAtLogin === true}
                disabled={startAtLogin === null}
                onChange={(event) => changeStartAtLogin(event.target.checked)}
              />
              {tr.t('setup.startAtLogin')}
            </label>
          </fieldset>
        )}
        <fieldset className="card notifications">
          <legend className="card__heading">{tr.t('setup.notifications')}</legend>
          <label className="check">
            <input
              type="checkbox"
              checked={draft.playSound === true}
              onChange={(event) => {
                const { checked } = event.target;
                setDraft((copy) => ({ ...copy, playSound: checked }));
              }}
            />
            {tr.t('setup.playSound')}
          </label>
          <label className="check">
            <input
              type="checkbox"
              checked={draft.showAlerts === true}
              onChange={(event) => {
                const { checked } = event.target;
                setDraft((copy) => ({ ...copy, showAlerts: checked }));
              }}
            />
            {tr.t('setup.showAlerts')}
          </label>
        </fieldset>
      </div>
      <div className="screen__footer">
        {error !== null && (
          <div className="error-box" role="alert">
            {tr.shown(error)}
          </div>
        )}
        {saved && (
          <div className="success-box" role="status">
            {tr.t('setup.saved')}
          </div>
        )}
        <div className="button-row">
          <button
            className="button button--secondary"
            type="button"
            disabled={busy !== null}
            onClick={() => void submit('save')}
          >
            {tr.t('setup.save')}
          </button>
          <button
            className="button button--primary"
            type="button"
            disabled={busy !== null}
            onClick={() => void submit('start')}
          >
            {tr.t(busy === 'start' ? 'setup.starting' : 'setup.start')}
          </button>
        </div>
      </div>
    </div>
  );
}
