import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import {
  appWindow,
  CORE_ABSENT_MESSAGE,
  isCorePresent,
  openLocalPath,
  showInFolder,
} from '../platform';
import { useTranslator } from '../i18n';
import { downloadedToday, WAITING_FOR_NETWORK_MESSAGE, type RecentDownload } from '../session';
import { LoginScreen } from '../screens/LoginScreen';
import { MonitorScreen } from '../screens/MonitorScreen';
import type { RecentDownloadsProps } from '../screens/RecentDownloads';
import { SetupScreen } from '../screens/SetupScreen';
import type { AppServices } from './services';
import { ShellController } from './shell-controller';
import { parsePlace, WindowSizer } from './window-sizing';

// Opening goes through the core, which hands on only paths inside the chosen local folder.
function recentProps(items: readonly RecentDownload[], root: string): RecentDownloadsProps {
  const absent = () => Promise.reject(new Error(CORE_ABSENT_MESSAGE));
  if (!isCorePresent()) return { items, onOpen: absent, onShow: absent, onOpenFolder: absent };
  return {
    items,
    onOpen: (path) => openLocalPath(path, root),
    onShow: (path) => showInFolder(path, root),
    onOpenFolder: () => openLocalPath(root, root),
  };
}

export function ApplicationShell({ services }: { services: AppServices }) {
  const tr = useTranslator();
  const [controller] = useState(() => new ShellController(services));
  useEffect(() => controller.attach(), [controller]);
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  // The day's count goes back to 0 at local midnight even when nothing arrives.
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);

  const sizer = useMemo(
    () =>
      new WindowSizer({
        isMaximized: () => appWindow.isMaximized(),
        unmaximize: () => appWindow.unmaximize(),
        innerSize: () => appWindow.innerSize(),
        outerSize: () => appWindow.outerSize(),
        position: () => appWindow.position(),
        workArea: () => appWindow.workArea(),
        setSize: (size) => appWindow.setSize(size),
        move: (position) => appWindow.move(position),
        loadPlace: async () => parsePlace(await services.store.loadWindowPlace()),
        savePlace: (place) => services.store.saveWindowPlace(place),
      }),
    [services],
  );

  const { session } = state;
  const firstScreenShown = !state.loading;

  // The page's load signal fires before this script has run; end-to-end tests wait for this mark,
  // set once the first screen is drawn and the window has its size and place.
  useEffect(() => {
    const placed = isCorePresent() ? sizer.place() : Promise.resolve();
    if (!firstScreenShown) return;
    void placed.then(() => {
      document.documentElement.dataset.ready = 'true';
    });
  }, [sizer, firstScreenShown]);

  useEffect(() => {
    if (!isCorePresent()) return;
    const remember = () => sizer.remember();
    const unlistenResized = appWindow.onResized(() => {
      void sizer.restoreIfMaximized();
      remember();
    });
    const unlistenMoved = appWindow.onMoved(remember);
    return () => {
      unlistenResized();
      unlistenMoved();
      sizer.cancel();
    };
  }, [sizer]);

  // Coming back to the window is a good moment to look for new files at once.
  useEffect(() => {
    const poll = () => controller.pollNow();
    const onVisibility = () => {
      if (document.visibilityState === 'visible') poll();
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('focus', poll);
    const unlisten = appWindow.onFocusChanged((focused) => {
      if (focused) poll();
    });
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('focus', poll);
      unlisten();
    };
  }, [controller]);

  const stopWatching = useCallback(() => void controller.onStop(), [controller]);
  const editSettings = useCallback(() => void controller.onEditSettings(), [controller]);
  const localFolder = state.settings === null ? '' : String(state.settings.localFolder);
  const recent = useMemo(
    () => recentProps(state.recent.items, localFolder),
    [state.recent.items, localFolder],
  );
  const wide =
    !state.loading &&
    session !== null &&
    state.settings !== null &&
    (state.screen === 'setup' || state.screen === 'monitor');

  let body;
  if (state.loading) {
    body = <p className="muted centred">{tr.t('app.loading')}</p>;
  } else if (session === null || state.settings === null || state.screen === 'login') {
    body = (
      <div className="screen">
        <div className="screen__body">
          <LoginScreen
            onSuccess={(fresh) => void controller.onSuccess(fresh)}
            initialError={state.loginError}
            services={services.login}
          />
        </div>
      </div>
    );
  } else if (state.screen === 'setup') {
    body = (
      <SetupScreen
        session={session}
        settings={state.settings}
        onSave={controller.onSave}
        onStart={controller.onStart}
        services={services.setup}
      />
    );
  } else {
    body = (
      <MonitorScreen
        settings={state.settings}
        sessionCount={state.sessionCount}
        remoteFileCount={state.remoteFileCount}
        lastDownload={state.lastDownload}
        failures={state.failures}
        transfers={state.transfers}
        outage={state.outage}
        treeLimit={state.treeLimit}
        leftAlone={state.leftAlone}
        onDownloadLeftAlone={controller.downloadLeftAlone}
        onClearFailures={controller.onClearFailures}
        onStop={stopWatching}
        onEditSettings={editSettings}
        todayCount={downloadedToday(state.recent, Math.max(now, state.recent.items[0]?.at ?? 0))}
        pausedUntil={state.pausedUntil}
        recent={recent}
      />
    );
  }

  return (
    <main className={wide ? 'frame frame--wide' : 'frame'}>
      <header className="header">
        <picture>
          <source srcSet="/corvella-logo-dark.png" media="(prefers-color-scheme: dark)" />
          <img className="header__logo" src="/corvella-logo.png" alt={tr.t('app.logo')} />
        </picture>
        <h1 className="header__title">{tr.t('app.title')}</h1>
      </header>
      {!state.loading && session !== null && (
        <p className="signed-in muted">
          {state.waitingForNetwork ? (
            <span className="signed-in__waiting">{tr.shown(WAITING_FOR_NETWORK_MESSAGE)}</span>
          ) : (
            <>
              {tr.t('app.signedInAs')}{' '}
              <strong>{session.email !== '' ? session.email : session.username}</strong>
            </>
          )}{' '}
          <button
            className="button button--secondary button--small"
            type="button"
            onClick={() => void controller.signOut()}
          >
            {tr.t('app.signOut')}
          </button>
        </p>
      )}
      {!state.loading && state.notice !== null && (
        <div className="error-box" role="alert">
          {tr.shown(state.notice)}
        </div>
      )}
      {body}
      <p className="visually-hidden" role="status" aria-live="polite" aria-atomic="true">
        {tr.shown(state.announcement)}
      </p>
    </main>
  );
}
