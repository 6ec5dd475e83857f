import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import {
  appWindow,
  CORE_ABSENT_MESSAGE,
  isCorePresent,
  openLocalPath,
  showInFolder,
  type WindowSize,
} from '../platform';
import { useTranslator } from '../i18n';
import { downloadedToday, WAITING_FOR_NETWORK_MESSAGE, type RecentDownload } from '../session';
import { LoginScreen } from '../screens/LoginScreen';
import { MonitorScreen } from '../screens/MonitorScreen';
import type { RecentDownloadsProps } from '../screens/RecentDownloads';
import { SetupScreen } from '../screens/SetupScreen';
import type { AppServices } from './services';
import { ShellController } from './shell-controller';
import { innerBounds, WindowSizer, type ScreenName } from './window-sizing';

// A hidden window may draw no frames at all; the measurement then goes on after a short wait.
const FRAME_WAIT_LIMIT_MS = 200;

function twoFrames(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, FRAME_WAIT_LIMIT_MS);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

// The screens scroll inside their body, so the height they would take unscrolled is added back.
function contentHeight(): number {
  let height = document.getElementById('root')?.scrollHeight ?? document.body.scrollHeight;
  for (const region of document.querySelectorAll('.screen__body')) {
    height += region.scrollHeight - region.clientHeight;
  }
  return height;
}

async function windowBounds(): Promise<WindowSize> {
  const [area, inner, outer] = await Promise.all([
    appWindow.workArea(),
    appWindow.innerSize(),
    appWindow.outerSize(),
  ]);
  return innerBounds(area, inner, outer);
}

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
        setSize: (size) => appWindow.setSize(size),
        bounds: windowBounds,
        contentHeight,
        nextFrames: twoFrames,
      }),
    [],
  );

  const { session } = state;
  // Sized as drawn below: a signed-out page shows the login screen whatever screen the state names.
  const shownLogin = session === null || state.settings === null || state.screen === 'login';
  const screenName: ScreenName = state.loading ? 'loading' : shownLogin ? 'login' : state.screen;

  // The page's load signal fires before this script has run; end-to-end tests wait for this mark,
  // set once the first screen is drawn and the window has its size.
  useEffect(() => {
    const sized = isCorePresent() ? sizer.size(screenName, 'change') : Promise.resolve();
    if (screenName === 'loading') return;
    void sized.then(() => {
      document.documentElement.dataset.ready = 'true';
    });
  }, [sizer, screenName]);

  useEffect(() => {
    if (!isCorePresent()) return;
    const unlisten = appWindow.onResized(() => void sizer.restoreIfMaximized());
    return () => {
      unlisten();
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

  const wide = !state.loading && state.screen === 'setup' && session !== null;
  const relayout = (screen: ScreenName) => () => {
    if (isCorePresent()) sizer.requestRelayout(screen);
  };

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
        onRelayout={relayout('setup')}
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
        onStop={() => void controller.onStop()}
        onEditSettings={() => void controller.onEditSettings()}
        onRelayout={relayout('monitor')}
        todayCount={downloadedToday(state.recent, Math.max(now, state.recent.items[0]?.at ?? 0))}
        pausedUntil={state.pausedUntil}
        recent={recentProps(state.recent.items, String(state.settings.localFolder))}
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
