import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TrayStatus } from '../platform';
import { installFakeCore } from '../platform/fake';
import {
  DEFAULT_SETTINGS,
  type Session,
  type SessionExchange,
  type SettingsStore,
  type WatchSettings,
} from '../session';
import type { StorageClient } from '../storage';
import { KEEP_ALIVE_MS, ShellController, type EngineLike } from './shell-controller';

vi.mock('../session', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../session')>()),
  installOAuthBridge: vi.fn(),
  signOutMember: vi.fn(() => Promise.resolve()),
}));

const session = (memberId: string, accessToken = 'a'): Session => ({
  accessToken,
  expiresAt: 4_000_000_000_000,
  authType: 'proxied',
  serverUrl: 'https://files.example.invalid',
  username: 'me',
  memberId,
  email: '',
  memberstackToken: `token-${memberId}`,
});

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
  };
}

function sessionsStub() {
  let onUpdated: ((s: Session) => void) | null = null;
  let onInvalidated: ((m: string) => void) | null = null;
  return {
    setSessionUpdatedHandler: vi.fn((handler: ((s: Session) => void) | null) => {
      onUpdated = handler;
    }),
    setSessionInvalidatedHandler: vi.fn((handler: ((m: string) => void) | null) => {
      onInvalidated = handler;
    }),
    renewSession: vi.fn((live: Session) => Promise.resolve(live)),
    renewIfDue: vi.fn(() => Promise.resolve()),
    clearInvalidatedMark: vi.fn(),
    updated: (s: Session) => onUpdated?.(s),
    invalidated: (m: string) => onInvalidated?.(m),
  };
}

let engines: (EngineLike & { session: Session; stopped: boolean })[];
let trays: TrayStatus[];

function controllerWith(store = memoryStore(), sessions = sessionsStub()) {
  const controller = new ShellController({
    store: store as unknown as SettingsStore,
    sessions: sessions as unknown as SessionExchange,
    storage: {} as StorageClient,
    createEngine: (live) => {
      const engine = {
        session: live,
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
