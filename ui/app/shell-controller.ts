import { isCorePresent, listen, type TrayStatus } from '../platform';
import {
  DEFAULT_SETTINGS,
  installOAuthBridge,
  installOAuthHandOver,
  OAUTH_POPUP_ERROR_EVENT,
  signOutMember,
  type Session,
  type SessionExchange,
  type SettingsStore,
  type WatchSettings,
} from '../session';
import type { StorageClient } from '../storage';
import {
  addFailure,
  clearFailureOf,
  WatchEngine,
  type DownloadFailure,
  type DownloadRecord,
  type WatchCallbacks,
} from '../watch';
import type { Desktop } from './desktop';
import { sendTrayStatus, trayStatus } from './tray';

export const KEEP_ALIVE_MS = 60_000;
export const DAMAGED_SETTINGS_NOTICE =
  'Your settings file could not be read, so the default settings are used. Choose your folders again.';

export type ShellScreen = 'login' | 'setup' | 'monitor';

export interface ShellState {
  screen: ShellScreen;
  loading: boolean;
  session: Session | null;
  settings: WatchSettings | null;
  sessionCount: number;
  remoteFileCount: number;
  lastDownload: DownloadRecord | null;
  failures: DownloadFailure[];
  loginError: string | null;
  /** Told once, on the first screen after loading. */
  notice: string | null;
}

export const INITIAL_STATE: ShellState = {
  screen: 'login',
  loading: true,
  session: null,
  settings: null,
  sessionCount: 0,
  remoteFileCount: 0,
  lastDownload: null,
  failures: [],
  loginError: null,
  notice: null,
};

export interface EngineLike {
  start(): Promise<void>;
  stop(): void;
  pollNow(): Promise<void>;
  updateSettings(settings: WatchSettings): void;
}

export interface ShellServices {
  store: SettingsStore;
  sessions: SessionExchange;
  storage: StorageClient;
  /** Defaults to a real WatchEngine. */
  createEngine?: (
    session: Session,
    settings: WatchSettings,
    callbacks: WatchCallbacks,
  ) => EngineLike;
  sendTray?: (status: TrayStatus) => Promise<void>;
  /** The login start and the close notice; absent without a core. */
  desktop?: Pick<Desktop, 'watchingStarted' | 'windowHidden'>;
}

const ENGINE_SETTINGS = ['watching', 'watchFolder', 'localFolder', 'playSound', 'showAlerts'];

function swallow(): undefined {
  return undefined;
}

/**
 * The state behind the screens and every action on it. The view subscribes to it; timers, events
 * and the watch engine live here so that an action always works on the present state.
 */
export class ShellController {
  #state: ShellState = INITIAL_STATE;
  readonly #listeners = new Set<() => void>();
  readonly #services: ShellServices;
  readonly #createEngine: NonNullable<ShellServices['createEngine']>;
  readonly #sendTray: NonNullable<ShellServices['sendTray']>;
  readonly #cleanups: (() => void)[] = [];
  #engine: EngineLike | null = null;
  // Sessions begin and end; a refresh of the same session keeps the running engine, which
  // already reads the live record that the refresh updated in place.
  #sessionEpoch = 0;
  #engineKey = '';
  #keepAlive: ReturnType<typeof setInterval> | undefined;
  #keepAliveMember: string | null = null;
  #signedOutDuringStart = false;
  #attached = false;
  #ready: Promise<void> | undefined;

  constructor(services: ShellServices) {
    this.#services = services;
    this.#createEngine =
      services.createEngine ??
      ((session, settings, callbacks) =>
        new WatchEngine(session, settings, callbacks, {
          storage: services.storage,
          store: services.store,
        }));
    this.#sendTray = services.sendTray ?? ((status) => sendTrayStatus(status));
  }

  get state(): ShellState {
    return this.#state;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  getState = (): ShellState => this.#state;

  #set(patch: Partial<ShellState>): void {
    const before = this.#state;
    const next = { ...before, ...patch };
    if (!before.loading && next.screen !== before.screen && patch.notice === undefined) {
      next.notice = null;
    }
    this.#state = next;
    if (patch.session !== undefined && patch.session !== before.session) this.#sessionEpoch += 1;
    if (this.#attached) {
      this.#manageEngine();
      this.#manageKeepAlive();
    }
    const trayInputsChanged =
      next.settings !== before.settings ||
      next.session !== before.session ||
      next.sessionCount !== before.sessionCount ||
      next.failures.length !== before.failures.length ||
      next.loading !== before.loading;
    if (trayInputsChanged && this.#attached) this.#reportTray();
    for (const listener of this.#listeners) listener();
  }

  #reportTray(): void {
    const { loading, settings, session, sessionCount, failures } = this.#state;
    if (loading || settings === null) return;
    void this.#sendTray(trayStatus(settings, session, sessionCount, failures.length));
  }

  /** Resolves when the stored state has been read and loading has ended. */
  get ready(): Promise<void> {
    return this.#ready ?? Promise.resolve();
  }

  /**
   * Connects the shell to the page and the core: the sign-in bridge, the session handlers and the
   * core's events. The stored state is read at the first attachment only. Returns the detach.
   */
  attach(): () => void {
    const { sessions } = this.#services;
    installOAuthBridge();
    sessions.setSessionUpdatedHandler((fresh) => {
      const live = this.#state.session;
      // The live record already holds the fresh values; a new state object redraws the screens.
      if (live !== null && live.memberId === fresh.memberId) this.#set({ session: live });
    });
    sessions.setSessionInvalidatedHandler((message) => {
      void this.forcedSignOut(message);
    });
    this.#cleanups.push(() => {
      sessions.setSessionUpdatedHandler(null);
      sessions.setSessionInvalidatedHandler(null);
    });
    if (isCorePresent()) {
      this.#cleanups.push(
        listen('tray-stop-request', () => void this.stopWatching()),
        listen('tray-menu-open', () => this.#reportTray()),
        listen('main-window-hidden', () => void this.#services.desktop?.windowHidden()),
        installOAuthHandOver(),
      );
    }
    const onPopupError = (event: Event) => {
      const detail = (event as CustomEvent<{ message?: unknown } | null>).detail;
      if (typeof detail?.message === 'string') this.#set({ loginError: detail.message });
    };
    window.addEventListener(OAUTH_POPUP_ERROR_EVENT, onPopupError);
    this.#cleanups.push(() => window.removeEventListener(OAUTH_POPUP_ERROR_EVENT, onPopupError));
    // A page that goes away must not leave the core's heartbeat running for nobody.
    const onPageHide = () => this.#stopEngine();
    window.addEventListener('pagehide', onPageHide);
    this.#cleanups.push(() => window.removeEventListener('pagehide', onPageHide));

    this.#attached = true;
    this.#ready ??= this.#restore();
    this.#manageEngine();
    this.#manageKeepAlive();
    return () => this.#detach();
  }

  async #restore(): Promise<void> {
    const { sessions, store } = this.#services;
    const [stored, settings, damaged] = await Promise.all([
      store.loadSession().catch(() => null),
      store.loadSettings().catch(() => null),
      store.takeDamagedNotice().catch(() => false),
    ]);
    // Settings that the core cannot read at all are treated like a damaged file: the defaults,
    // once told. Without the core there is no settings file to speak of.
    const unreadable = settings === null && isCorePresent();
    this.#set({
      settings: settings ?? { ...DEFAULT_SETTINGS },
      notice: damaged || unreadable ? DAMAGED_SETTINGS_NOTICE : null,
    });
    if (stored !== null) {
      try {
        const live = await sessions.renewSession(stored);
        await store.saveSession(live);
        if (this.#state.session === null && !this.#signedOutDuringStart) {
          this.#set({
            session: live,
            screen: this.#state.settings?.watching === true ? 'monitor' : 'setup',
          });
        }
      } catch {
        // A failed renewal has already announced itself; the forced sign-out shows it.
      }
    }
    this.#set({ loading: false });
  }

  #detach(): void {
    this.#attached = false;
    this.#stopEngine();
    this.#engineKey = '';
    this.#stopKeepAlive();
    for (const cleanup of this.#cleanups.splice(0)) cleanup();
  }

  // Engine management: a new engine whenever the session begins or ends or a watch setting changes.
  #manageEngine(): void {
    const { session, settings } = this.#state;
    const key = JSON.stringify([
      this.#sessionEpoch,
      session !== null,
      ENGINE_SETTINGS.map((name) => settings?.[name] ?? null),
    ]);
    if (key === this.#engineKey) return;
    this.#engineKey = key;
    this.#stopEngine();
    if (session === null || settings === null || settings.watching !== true) return;
    const engine = this.#createEngine(session, settings, {
      onDownload: (record) => {
        this.#set({
          sessionCount: this.#state.sessionCount + 1,
          lastDownload: record,
          failures: clearFailureOf(this.#state.failures, record.path),
        });
      },
      onFailure: (failure) => {
        this.#set({ failures: addFailure(this.#state.failures, failure) });
      },
      onPoll: (count) => {
        this.#set({ remoteFileCount: count });
      },
    });
    this.#engine = engine;
    void engine.start().catch(swallow);
  }

  #stopEngine(): void {
    this.#engine?.stop();
    this.#engine = null;
  }

  #manageKeepAlive(): void {
    const member = this.#state.session?.memberId ?? null;
    if (member === this.#keepAliveMember && (member === null) === (this.#keepAlive === undefined)) {
      return;
    }
    this.#stopKeepAlive();
    this.#keepAliveMember = member;
    if (member === null) return;
    this.#keepAlive = setInterval(() => {
      const live = this.#state.session;
      if (live !== null) this.#services.sessions.renewIfDue(live).catch(swallow);
    }, KEEP_ALIVE_MS);
  }

  #stopKeepAlive(): void {
    if (this.#keepAlive !== undefined) clearInterval(this.#keepAlive);
    this.#keepAlive = undefined;
    this.#keepAliveMember = null;
  }

  /** An extra poll when the user comes back to the window; a poll under way swallows it. */
  pollNow(): void {
    if (this.#state.settings?.watching !== true) return;
    void this.#engine?.pollNow().catch(swallow);
  }

  /** The notice is told once: it goes when the user leaves the first screen. */
  dismissNotice(): void {
    if (this.#state.notice !== null) this.#set({ notice: null });
  }

  onSuccess = async (session: Session): Promise<void> => {
    const { sessions, store } = this.#services;
    sessions.clearInvalidatedMark();
    await store.saveSession(session).catch(swallow);
    this.#set({
      session,
      sessionCount: 0,
      lastDownload: null,
      failures: [],
      loginError: null,
      screen: 'setup',
    });
  };

  onSave = async (settings: WatchSettings): Promise<void> => {
    const saved = await this.#services.store.saveSettings(settings);
    this.#set({ settings: saved });
    this.#engine?.updateSettings(saved);
  };

  onStart = async (settings: WatchSettings): Promise<void> => {
    const saved = await this.#services.store.saveSettings({ ...settings, watching: true });
    this.#set({
      settings: saved,
      sessionCount: 0,
      lastDownload: null,
      failures: [],
      screen: 'monitor',
    });
    void this.#services.desktop?.watchingStarted();
  };

  stopWatching = async (): Promise<void> => {
    this.#stopEngine();
    try {
      const saved = await this.#services.store.saveSettings({ watching: false });
      this.#set({ settings: saved, screen: 'setup' });
    } catch {
      // The file still says watching; the screen and the engine follow the user's wish anyway.
      const settings = this.#state.settings;
      this.#set({
        settings: settings === null ? null : { ...settings, watching: false },
        screen: 'setup',
      });
    }
  };

  onStop = (): Promise<void> => this.stopWatching();
  onEditSettings = (): Promise<void> => this.stopWatching();

  onClearFailures = (): void => {
    this.#set({ failures: [] });
  };

  signOut = (): Promise<void> => this.#signOut(null);

  forcedSignOut = (message: string): Promise<void> => this.#signOut(message);

  async #signOut(forcedMessage: string | null): Promise<void> {
    const { store, sessions } = this.#services;
    if (this.#state.loading) this.#signedOutDuringStart = true;
    this.#stopEngine();
    await Promise.resolve(signOutMember()).catch(swallow);
    await store.clearSession().catch(swallow);
    const saved = await store.saveSettings({ watching: false }).catch(() => null);
    if (forcedMessage === null) sessions.clearInvalidatedMark();
    const settings = await store.loadSettings().catch(() => saved);
    this.#set({
      session: null,
      settings: settings ?? { ...DEFAULT_SETTINGS },
      sessionCount: 0,
      lastDownload: null,
      failures: [],
      loginError: forcedMessage,
      screen: 'login',
    });
  }
}
