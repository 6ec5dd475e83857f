import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TrayStatus } from '../platform';
import { installFakeCore, type FakeCore } from '../platform/fake';
import {
  BackendUnreachableError,
  DEFAULT_SETTINGS,
  EMPTY_RECENT_LOG,
  SessionInvalidatedError,
  type RecentLog,
  type Session,
  type SessionExchange,
  type SettingsStore,
  type WatchSettings,
} from '../session';
import type { StorageClient } from '../storage';
import { makeFailure, WATCH_FOLDER_ROW, type WatchCallbacks } from '../watch';
import {
  KEEP_ALIVE_MS,
  KEYRING_NOTICE,
  ShellController,
  SIGNED_OUT_NOTIFICATION,
  type EngineLike,
  type ShellState,
} from './shell-controller';
import { testSession } from '../test-fixtures';

vi.mock('../session', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../session')>()),
  installOAuthBridge: vi.fn(),
  signOutMember: vi.fn(() => Promise.resolve()),
}));

const session = (memberId: string): Session => testSession({ memberId });

/** Settings kept in memory, written as the real store writes them. */
function memoryStore(initial: Partial<WatchSettings> = {}) {
  let saved: WatchSettings = { ...DEFAULT_SETTINGS, ...initial };
  let stored: Session | null = null;
  return {
    loadSession: vi.fn(() => Promise.resolve(stored)),
    saveSession: vi.fn((next: Session) => {
      stored = next;
      return Promise.resolve();
    }),
    clearSession: vi.fn(() => {
      stored = null;
      return Promise.resolve();
    }),
    loadSettings: vi.fn(() => Promise.resolve({ ...saved })),
    saveSettings: vi.fn((patch: Partial<WatchSettings>) => {
      saved = { ...saved, ...patch };
      return Promise.resolve({ ...saved });
    }),
    takeDamagedNotice: vi.fn(() => Promise.resolve(false)),
    loadRecent: vi.fn(() => Promise.resolve(EMPTY_RECENT_LOG)),
    saveRecent: vi.fn<(log: RecentLog) => Promise<void>>(() => Promise.resolve()),
  };
}

function sessionsStub() {
  let onUpdated: ((s: Session) => void) | null = null;
  let onInvalidated: ((m: string) => void) | null = null;
  let onReachability: ((reachable: boolean) => void) | null = null;
  let onSaveFailed: ((error: unknown) => void) | null = null;
  return {
    setReachabilityHandler: vi.fn((handler: ((reachable: boolean) => void) | null) => {
      onReachability = handler;
    }),
    setSaveFailedHandler: vi.fn((handler: ((error: unknown) => void) | null) => {
      onSaveFailed = handler;
    }),
    reachability: (reachable: boolean) => onReachability?.(reachable),
    saveFailed: () => onSaveFailed?.(new Error('locked')),
    setSessionUpdatedHandler: vi.fn((handler: ((s: Session) => void) | null) => {
      onUpdated = handler;
    }),
    setSessionInvalidatedHandler: vi.fn((handler: ((m: string) => void) | null) => {
      onInvalidated = handler;
    }),
    renewSession: vi.fn((live: Session) => Promise.resolve(live)),
    renewIfDue: vi.fn(() => Promise.resolve()),
    clearInvalidatedMark: vi.fn(),
    forgetPendingSaves: vi.fn(),
    updated: (s: Session) => onUpdated?.(s),
    invalidated: (m: string) => onInvalidated?.(m),
  };
}

let engines: (EngineLike & { session: Session; stopped: boolean; callbacks: WatchCallbacks })[];
let engineSettings: WatchSettings[];
let trays: TrayStatus[];

function controllerWith(
  store = memoryStore(),
  sessions = sessionsStub(),
  extra: { notify?: (title: string) => Promise<void>; isHidden?: () => boolean } = {},
) {
  const controller = new ShellController({
    ...extra,
    store: store as unknown as SettingsStore,
    sessions: sessions as unknown as SessionExchange,
    storage: {} as StorageClient,
    createEngine: (live, settings, callbacks) => {
      engineSettings.push(settings);
      const engine = {
        session: live,
        callbacks,
        stopped: false,
        start: () => Promise.resolve(),
        stop: () => {
          engine.stopped = true;
        },
        pollNow: () => Promise.resolve(),
        updateSettings: () => undefined,
      };
      engines.push(engine);
      return engine;
    },
    sendTray: (status) => {
      trays.push(status);
      return Promise.resolve();
    },
  });
  const detach = controller.attach();
  return { controller, store, sessions, detach };
}

beforeEach(() => {
  engineSettings = [];
  engines = [];
  trays = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('ShellController', () => {
  it('starts a sign-in afresh on the setup screen, whatever the settings say', async () => {
    const { controller, store, sessions } = controllerWith(memoryStore({ watching: true }));
    await controller.ready;
    await controller.onSuccess(session('m1'));
    expect(controller.state).toMatchObject({ screen: 'setup', sessionCount: 0, loginError: null });
    expect(sessions.clearInvalidatedMark).toHaveBeenCalled();
    expect(store.saveSession).toHaveBeenCalledWith(session('m1'));
    // The stored settings still said watching, so watching goes on with the new session.
    expect(engines.filter((engine) => !engine.stopped)).toHaveLength(1);
  });

  it('keeps the running engine when a refresh renews the same session', async () => {
    const { controller, sessions } = controllerWith(memoryStore({ watching: true }));
    await controller.ready;
    const live = session('m1');
    await controller.onSuccess(live);
    Object.assign(live, { accessToken: 'b' });
    sessions.updated({ ...live });
    expect(engines).toHaveLength(1);
    expect(engines[0]?.stopped).toBe(false);
    expect(controller.state.session).toBe(live);
  });

  it('renews the session every minute while signed in, and stops after sign-out', async () => {
    vi.useFakeTimers();
    const { controller, sessions } = controllerWith();
    await controller.ready;
    await controller.onSuccess(session('m1'));
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS * 2);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(2);
    await controller.signOut();
    expect(sessions.forgetPendingSaves).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS * 2);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(2);
  });

  it('keeps the invalidated mark on a forced sign-out and shows the message', async () => {
    const { controller, sessions } = controllerWith(memoryStore({ watching: true }));
    await controller.ready;
    await controller.onSuccess(session('m1'));
    sessions.clearInvalidatedMark.mockClear();
    sessions.invalidated('We lost connection, please log back in');
    await vi.waitFor(() => expect(controller.state.screen).toBe('login'));
    expect(controller.state.loginError).toBe('We lost connection, please log back in');
    expect(controller.state.settings?.watching).toBe(false);
    expect(sessions.clearInvalidatedMark).not.toHaveBeenCalled();
    expect(engines.every((engine) => engine.stopped)).toBe(true);
  });

  it('hands a sign-in window failure to the login screen', async () => {
    const { controller } = controllerWith();
    await controller.ready;
    window.dispatchEvent(
      new CustomEvent('oauth-popup-error', {
        detail: { message: 'Could not open sign-in window' },
      }),
    );
    expect(controller.state.loginError).toBe('Could not open sign-in window');
  });

  it('sends the tray status only once loading has ended', async () => {
    const { controller } = controllerWith();
    expect(trays).toEqual([]);
    await controller.ready;
    expect(trays).toEqual([{ watching: false, sessionCount: 0, signedIn: false }]);
  });

  it.each([
    ['inside the program, and tells it once', true],
    ['in a plain browser, where there is no file to tell about', false],
  ])('starts with the defaults when the settings cannot be read %s', async (_case, core) => {
    const fake = core ? installFakeCore() : undefined;
    try {
      const store = memoryStore();
      store.loadSettings.mockRejectedValue(new Error('store unavailable'));
      const { controller } = controllerWith(store);
      await controller.ready;
      expect(controller.state).toMatchObject({ loading: false, settings: DEFAULT_SETTINGS });
      expect(controller.state.notice !== null).toBe(core);
      await controller.onSuccess(session('m1'));
      expect(controller.state.notice).toBeNull();
    } finally {
      fake?.uninstall();
    }
  });

  it('stops watching when the page goes away', async () => {
    const { controller } = controllerWith(memoryStore({ watching: true }));
    await controller.ready;
    await controller.onSuccess(session('m1'));
    window.dispatchEvent(new Event('pagehide'));
    expect(engines[0]?.stopped).toBe(true);
  });

  it('lets go of everything when detached', async () => {
    const { controller, sessions, detach } = controllerWith(memoryStore({ watching: true }));
    await controller.ready;
    await controller.onSuccess(session('m1'));
    detach();
    expect(engines[0]?.stopped).toBe(true);
    expect(sessions.setSessionInvalidatedHandler).toHaveBeenLastCalledWith(null);
  });
});

describe('a backend out of reach at start-up', () => {
  let fake: FakeCore | undefined;
  afterEach(() => {
    fake?.uninstall();
    fake = undefined;
  });

  /** A stored session whose renewals fail for want of network `failures` times, then succeed. */
  function offlineStart(failures: number, watching = true) {
    const store = memoryStore({ watching });
    void store.saveSession(session('m1'));
    store.saveSession.mockClear();
    const sessions = sessionsStub();
    let left = failures;
    sessions.renewSession.mockImplementation((live: Session) => {
      if (left > 0) {
        left -= 1;
        sessions.reachability(false);
        return Promise.reject(new BackendUnreachableError());
      }
      sessions.reachability(true);
      return Promise.resolve(live);
    });
    return controllerWith(store, sessions);
  }

  it('keeps the session and the watching, waits, and resumes after growing pauses', async () => {
    vi.useFakeTimers();
    const { controller, sessions, store } = offlineStart(2);
    await controller.ready;
    expect(controller.state).toMatchObject({
      screen: 'monitor',
      waitingForNetwork: true,
      settings: { watching: true },
      session: { memberId: 'm1' },
    });
    expect(trays.at(-1)).toMatchObject({ signedIn: true, waitingForNetwork: true });
    expect(engines).toEqual([]);

    await vi.advanceTimersByTimeAsync(4_999);
    expect(sessions.renewSession).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sessions.renewSession).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(sessions.renewSession).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(sessions.renewSession).toHaveBeenCalledTimes(3);

    expect(controller.state.waitingForNetwork).toBe(false);
    expect(trays.at(-1)).not.toHaveProperty('waitingForNetwork');
    expect(engines.filter((engine) => !engine.stopped)).toHaveLength(1);
    expect(store.clearSession).not.toHaveBeenCalled();
  });

  it('retries at once when the network comes back', async () => {
    vi.useFakeTimers();
    fake = installFakeCore();
    const { controller, sessions } = offlineStart(1, false);
    await controller.ready;
    expect(controller.state).toMatchObject({ screen: 'setup', waitingForNetwork: true });
    fake.fire('network-changed', { online: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(sessions.renewSession).toHaveBeenCalledTimes(1);
    fake.fire('network-changed', { online: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(sessions.renewSession).toHaveBeenCalledTimes(2);
    expect(controller.state.waitingForNetwork).toBe(false);
  });

  it('signs out when the backend refuses the session after all', async () => {
    vi.useFakeTimers();
    const { controller, sessions } = offlineStart(1);
    await controller.ready;
    sessions.renewSession.mockImplementation(() => {
      sessions.invalidated('We lost connection, please log back in');
      return Promise.reject(new SessionInvalidatedError());
    });
    await vi.advanceTimersByTimeAsync(5_000);
    await vi.waitFor(() => expect(controller.state.screen).toBe('login'));
    expect(controller.state).toMatchObject({ waitingForNetwork: false, session: null });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(sessions.renewSession).toHaveBeenCalledTimes(2);
  });
});

describe('the keyring as a store', () => {
  it('tells once, at sign-in, that the session could not be saved, and keeps it', async () => {
    const store = memoryStore();
    store.saveSession.mockRejectedValue(
      new Error(
        'Cannot create an item in a locked collection /org/freedesktop/secrets/collection/login',
      ),
    );
    const { controller, sessions } = controllerWith(store);
    await controller.ready;
    await controller.onSuccess(session('m1'));
    expect(controller.state).toMatchObject({ screen: 'setup', notice: KEYRING_NOTICE });
    expect(controller.state.session?.memberId).toBe('m1');
    controller.dismissNotice();
    sessions.saveFailed();
    expect(controller.state.notice).toBeNull();
  });

  it('tells at start-up of a renewal that could not be saved, and does not ask the keyring twice', async () => {
    const store = memoryStore({ watching: true });
    void store.saveSession(session('m1'));
    store.saveSession.mockClear();
    const sessions = sessionsStub();
    sessions.renewSession.mockImplementation((live: Session) => {
      sessions.saveFailed();
      return Promise.resolve(live);
    });
    const { controller } = controllerWith(store, sessions);
    await controller.ready;
    expect(controller.state).toMatchObject({ screen: 'monitor', notice: KEYRING_NOTICE });
    expect(store.saveSession).not.toHaveBeenCalled();
    expect(engines.filter((engine) => !engine.stopped)).toHaveLength(1);
  });

  it('tells of a renewal that could not be saved while watching', async () => {
    const { controller, sessions } = controllerWith(memoryStore({ watching: true }));
    await controller.ready;
    await controller.onSuccess(session('m1'));
    sessions.saveFailed();
    sessions.saveFailed();
    expect(controller.state.notice).toBe(KEYRING_NOTICE);
    expect(engines.filter((engine) => !engine.stopped)).toHaveLength(1);
  });
});

describe('what the shell tells', () => {
  it.each([
    ['hidden', true, [SIGNED_OUT_NOTIFICATION]],
    ['in sight', false, []],
  ])('notifies a forced sign-out only while the window is %s', async (_case, hidden, told) => {
    const titles: string[] = [];
    const notify = (title: string) => {
      titles.push(title);
      return Promise.resolve();
    };
    const { controller, sessions } = controllerWith(memoryStore(), sessionsStub(), {
      notify,
      isHidden: () => hidden,
    });
    await controller.ready;
    await controller.onSuccess(session('m1'));
    sessions.invalidated('We lost connection, please log back in');
    await vi.waitFor(() => expect(controller.state.screen).toBe('login'));
    expect(titles).toEqual(told);
    expect(controller.state.announcement).toBe('Signed out');
  });

  it('never notifies a sign-out the user asked for', async () => {
    const notify = vi.fn(() => Promise.resolve());
    const { controller } = controllerWith(memoryStore(), sessionsStub(), {
      notify,
      isHidden: () => true,
    });
    await controller.ready;
    await controller.onSuccess(session('m1'));
    await controller.signOut();
    expect(notify).not.toHaveBeenCalled();
  });

  it('announces downloads and new failures, and drops a folder failure once it lists again', async () => {
    const { controller } = controllerWith(
      memoryStore({ watching: true, watchFolder: '/Storage/In' }),
    );
    await controller.ready;
    await controller.onSuccess(session('m1'));
    const { callbacks } = engines[0] ?? expect.unreachable();
    callbacks.onDownload({ name: 'a.pdf', path: '/Storage/In/a.pdf', at: 1 });
    expect(controller.state.announcement).toBe('Downloaded a.pdf');
    callbacks.onFailure(
      makeFailure(WATCH_FOLDER_ROW, '/Storage/In', 'Failed to list folder (500)', 2),
    );
    expect(controller.state.announcement).toBe('Download failed: Watch folder');
    callbacks.onFailure(
      makeFailure('b.pdf', '/Storage/In/b.pdf', 'Download failed (404 Not Found)', 3),
    );
    expect(controller.state.failures).toHaveLength(2);

    callbacks.onPoll(4);
    expect(controller.state.failures.map((row) => row.name)).toEqual(['b.pdf']);
  });
});

describe('what a run of watching says about itself', () => {
  async function watching() {
    const { controller } = controllerWith(
      memoryStore({ watching: true, watchFolder: '/Storage/In' }),
    );
    await controller.ready;
    await controller.onSuccess(session('m1'));
    const engine = engines[0] ?? expect.unreachable();
    return { controller, engine };
  }

  it('waits for the network in the tray while the services are out of reach, and stops when back', async () => {
    const { controller, engine } = await watching();
    engine.callbacks.onOutage?.('error sending request for url (x): could not connect');
    expect(controller.state.outage).toBe('error sending request for url (x): could not connect');
    expect(controller.state.failures).toEqual([]);
    expect(trays.at(-1)).toMatchObject({ watching: true, waitingForNetwork: true });
    engine.callbacks.onOutage?.(null);
    expect(controller.state.outage).toBeNull();
    expect(trays.at(-1)).not.toHaveProperty('waitingForNetwork');
  });

  it('forgets the outage, the limit and the files left alone when watching stops', async () => {
    const { controller, engine } = await watching();
    engine.callbacks.onOutage?.('Failed to list folder (502)');
    engine.callbacks.onTreeLimit?.('folders');
    engine.callbacks.onLeftAlone?.(3);
    expect(controller.state).toMatchObject({ treeLimit: 'folders', leftAlone: 3 });
    await controller.stopWatching();
    expect(controller.state).toMatchObject({ outage: null, treeLimit: null, leftAlone: 0 });
    expect(trays.at(-1)).toMatchObject({ watching: false });
    expect(trays.at(-1)).not.toHaveProperty('waitingForNetwork');
  });

  it('hands "Download them now" to the running engine', async () => {
    const { controller, engine } = await watching();
    const downloadLeftAlone = vi.fn(() => Promise.resolve());
    engine.downloadLeftAlone = downloadLeftAlone;
    controller.downloadLeftAlone();
    expect(downloadLeftAlone).toHaveBeenCalledOnce();
  });

  it('replaces the engine and forgets the old run in one change, told once', async () => {
    const { controller, engine } = await watching();
    engine.callbacks.onOutage?.('Failed to list folder (502)');
    engine.callbacks.onTreeLimit?.('folders');
    const told: ShellState[] = [];
    controller.subscribe(() => told.push(controller.state));
    const traysBefore = trays.length;
    await controller.onSave({
      ...(controller.state.settings ?? DEFAULT_SETTINGS),
      includeSubfolders: true,
    });
    expect(engines.map((each) => each.stopped)).toEqual([true, false]);
    expect(told).toHaveLength(1);
    expect(told[0]).toMatchObject({ outage: null, treeLimit: null });
    expect(trays.slice(traysBefore)).toEqual([
      expect.not.objectContaining({ waitingForNetwork: true }),
    ]);
  });

  it('makes a new engine when subfolders are switched on', async () => {
    const { controller } = await watching();
    await controller.onSave({
      ...(controller.state.settings ?? DEFAULT_SETTINGS),
      includeSubfolders: true,
    });
    expect(engines).toHaveLength(2);
    expect(engines[0]?.stopped).toBe(true);
  });
});

describe('the tray drives watching', () => {
  let fake: FakeCore | undefined;
  afterEach(() => {
    fake?.uninstall();
    fake = undefined;
  });
  const READY = { watching: true, watchFolder: '/Storage/In', localFolder: '/home/me/In' };

  async function watchingWith(initial: Partial<WatchSettings> = READY) {
    const core = installFakeCore();
    fake = core;
    const store = memoryStore(initial);
    await store.saveSession(session('m1'));
    const shell = controllerWith(store);
    await shell.controller.ready;
    return { ...shell, fake: core };
  }
  const running = () => engines.filter((engine) => !engine.stopped);

  it('pauses, says until when, and starts again by itself', async () => {
    vi.useFakeTimers();
    const { store, fake: core } = await watchingWith();
    expect(running()).toHaveLength(1);
    const until = Date.now() + 1500;
    core.fire('tray-pause-request', { until });
    await vi.advanceTimersByTimeAsync(0);
    expect(running()).toHaveLength(0);
    expect(trays.at(-1)).toMatchObject({ watching: false, signedIn: true, pausedUntil: until });
    expect(store.saveSettings).toHaveBeenLastCalledWith({ pausedUntil: until });

    await vi.advanceTimersByTimeAsync(1500);
    expect(running()).toHaveLength(1);
    // What arrived during the pause is fetched: the new engine catches up.
    expect(engineSettings.at(-1)?.catchUp).toBe(true);
    expect(trays.at(-1)).toMatchObject({ watching: true, canStart: true });
    expect(trays.at(-1)).not.toHaveProperty('pausedUntil');
    // The saved wish to watch never changed.
    expect((await store.loadSettings()).watching).toBe(true);
  });

  it('keeps a pause across a restart and ends it on time', async () => {
    vi.useFakeTimers();
    const until = Date.now() + 60_000;
    const { controller } = await watchingWith({ ...READY, pausedUntil: until });
    expect(controller.state.pausedUntil).toBe(until);
    expect(running()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(running()).toHaveLength(1);
  });

  it('"Resume watching" ends a pause at once; "Stop watching" ends it for good', async () => {
    vi.useFakeTimers();
    const { controller, store, fake: core } = await watchingWith();
    core.fire('tray-pause-request', { until: Date.now() + 60_000 });
    await vi.advanceTimersByTimeAsync(0);
    core.fire('tray-start-request', null);
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state.pausedUntil).toBeNull();
    expect(running()).toHaveLength(1);

    core.fire('tray-pause-request', { until: Date.now() + 60_000 });
    await vi.advanceTimersByTimeAsync(0);
    core.fire('tray-stop-request', null);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(running()).toHaveLength(0);
    expect(await store.loadSettings()).toMatchObject({ watching: false, pausedUntil: null });
  });

  it.each([
    ['both folders chosen', READY, 1, 'monitor'],
    ['no local folder yet', { ...READY, localFolder: '' }, 0, 'setup'],
  ])('"Start watching" from the tray with %s', async (_case, saved, engineCount, screen) => {
    const { controller, fake: core } = await watchingWith({ ...saved, watching: false });
    expect(running()).toHaveLength(0);
    core.fire('tray-start-request', null);
    await vi.waitFor(() => expect(running()).toHaveLength(engineCount));
    expect(controller.state.screen).toBe(screen);
  });

  it('ignores a pause while not watching', async () => {
    const { controller, fake: core } = await watchingWith({ ...READY, watching: false });
    core.fire('tray-pause-request', { until: Date.now() + 1000 });
    await Promise.resolve();
    expect(controller.state.pausedUntil).toBeNull();
  });
});

describe('recent downloads in the shell', () => {
  it('lists each download and saves the list for the next start', async () => {
    const store = memoryStore({ watching: true });
    await store.saveSession(session('m1'));
    const { controller } = controllerWith(store);
    await controller.ready;
    const at = Date.now();
    engines[0]?.callbacks.onDownload({
      name: 'a.txt',
      path: '/Storage/a.txt',
      at,
      localPath: '/home/me/a.txt',
      size: 3,
    });
    expect(controller.state.recent.items).toEqual([
      { name: 'a.txt', path: '/Storage/a.txt', localPath: '/home/me/a.txt', size: 3, at },
    ]);
    await vi.waitFor(() => expect(store.saveRecent).toHaveBeenCalledWith(controller.state.recent));
  });
});
