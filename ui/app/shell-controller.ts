import {
  isCorePresent,
  isPermissionGranted,
  listen,
  onNetworkChanged,
  requestPermission,
  sendNotification,
  type TrayStatus,
} from '../platform';
import { pageTranslator } from '../i18n';
import {
  BackendUnreachableError,
  DEFAULT_SETTINGS,
  EMPTY_RECENT_LOG,
  installOAuthBridge,
  installOAuthHandOver,
  OAUTH_POPUP_ERROR_EVENT,
  recordDownload,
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
  WATCH_FOLDER_ROW,
  WatchEngine,
  type DownloadRecord,
  type WatchCallbacks,
} from '../watch';
import type { Desktop } from './desktop';
import { engineWish } from './engine-wish';
import { SessionKeeper } from './session-keeper';
import { endedRun, INITIAL_STATE, type ShellState } from './shell-state';
import { trayInputsChanged, trayReport } from './shell-tray';
import { sendTrayStatus } from './tray';
import { storedPause, trayStartAction } from './tray-control';

export { KEEP_ALIVE_MS } from './session-keeper';
export { INITIAL_STATE, type ShellScreen, type ShellState } from './shell-state';

export const DAMAGED_SETTINGS_NOTICE =
  'Your settings file could not be read, so the default settings are used. Choose your folders again.';

export const KEYRING_NOTICE =
  'Your sign-in could not be saved to the system keyring, so you will need to sign in again after a restart.';
export const SIGNED_OUT_NOTIFICATION = 'Signed out — sign in again to keep downloading';

export interface EngineLike {
  start(): Promise<void>;
  stop(): void;
  pollNow(): Promise<void>;
  updateSettings(settings: WatchSettings): void;
  /** Fetches the files left alone at the start of the run. */
  downloadLeftAlone?(): Promise<void>;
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
  /** The close notice; absent without a core. */
  desktop?: Pick<Desktop, 'windowHidden'>;
  /** A desktop notification; defaults to the core's, when allowed. */
  notify?: (title: string) => Promise<void>;
  /** Whether the window is out of sight; defaults to the page's visibility. */
  isHidden?: () => boolean;
  /** Defaults to Date.now. */
  now?: () => number;
}

async function notifyIfAllowed(title: string): Promise<void> {
  if (!isCorePresent()) return;
  let granted = await isPermissionGranted();
  if (!granted) granted = (await requestPermission()) === 'granted';
  if (granted) await sendNotification(pageTranslator().shown(title));
}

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
  readonly #notify: NonNullable<ShellServices['notify']>;
  readonly #isHidden: NonNullable<ShellServices['isHidden']>;
  readonly #now: () => number;
  readonly #cleanups: (() => void)[] = [];
  #engine: EngineLike | null = null;
  // Sessions begin and end; a refresh of the same session keeps the running engine, which
  // already reads the live record that the refresh updated in place.
  #sessionEpoch = 0;
  #engineKey = '';
  readonly #keeper: SessionKeeper;
  #signedOutDuringStart = false;
  #keyringTold = false;
  #attached = false;
  #ready: Promise<void> | undefined;
  #pauseTimer: ReturnType<typeof setTimeout> | undefined;
  // The engine after a pause fetches what arrived during it, as a catch-up does.
  #catchUpAfterPause = false;
  #recentWrites: Promise<unknown> = Promise.resolve();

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
    this.#notify = services.notify ?? notifyIfAllowed;
    this.#isHidden = services.isHidden ?? (() => document.hidden);
    this.#now = services.now ?? Date.now;
    this.#keeper = new SessionKeeper({
      sessions: services.sessions,
      session: () => this.#state.session,
      onWaiting: (waitingForNetwork) => this.#set({ waitingForNetwork }),
    });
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
    if (this.#attached) this.#follow();
    if (this.#attached && trayInputsChanged(before, this.#state)) this.#reportTray();
    for (const listener of this.#listeners) listener();
  }

  #reportTray(): void {
    const report = trayReport(this.#state);
    if (report !== null) void this.#sendTray(report);
  }

  /**
   * The engine and the keep-alive follow the state. An engine that stops takes what its run said
   * about itself along in the same change, so following never sets the state again from inside a
   * change. Returns whether the state changed.
   */
  #follow(): boolean {
    const ended = this.#manageEngine();
    const changed = Object.keys(ended).length > 0;
    if (changed) this.#state = { ...this.#state, ...ended };
    this.#keeper.keepAlive(this.#state.session?.memberId ?? null);
    return changed;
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
    sessions.setReachabilityHandler((reachable) => {
      if (reachable) this.#keeper.reachable();
      else this.#keeper.unreachable();
    });
    sessions.setSaveFailedHandler(() => {
      const notice = this.#keyringNotice();
      if (notice !== undefined) this.#set({ notice });
    });
    this.#cleanups.push(() => {
      sessions.setSessionUpdatedHandler(null);
      sessions.setSessionInvalidatedHandler(null);
      sessions.setReachabilityHandler(null);
      sessions.setSaveFailedHandler(null);
    });
    if (isCorePresent()) {
      this.#cleanups.push(
        onNetworkChanged((online) => this.#keeper.networkChanged(online)),
        listen('tray-stop-request', () => void this.stopWatching()),
        listen('tray-start-request', () => void this.trayStart()),
        listen('tray-pause-request', (payload) => void this.pause(payload.until)),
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
    if (this.#follow()) for (const listener of this.#listeners) listener();
    return () => this.#detach();
  }

  async #restore(): Promise<void> {
    const { sessions, store } = this.#services;
    const [stored, settings, damaged, recent] = await Promise.all([
      store.loadSession().catch(() => null),
      store.loadSettings().catch(() => null),
      store.takeDamagedNotice().catch(() => false),
      store.loadRecent().catch(() => EMPTY_RECENT_LOG),
    ]);
    const pausedUntil = storedPause(settings, this.#now());
    if (pausedUntil !== null) this.#schedulePauseEnd(pausedUntil);
    // Settings that the core cannot read at all are treated like a damaged file: the defaults,
    // once told. Without the core there is no settings file to speak of.
    const unreadable = settings === null && isCorePresent();
    this.#set({
      settings: settings ?? { ...DEFAULT_SETTINGS },
      notice: damaged || unreadable ? DAMAGED_SETTINGS_NOTICE : null,
      recent,
      pausedUntil,
    });
    if (stored !== null) {
      let live: Session | null = stored;
      try {
        // The renewal saves the fresh session itself; a failed save is told by its handler.
        live = await sessions.renewSession(stored);
      } catch (failure) {
        // A refused renewal has already announced itself; the forced sign-out shows it. A
        // backend out of reach keeps the stored session until a retry gets through.
        if (!(failure instanceof BackendUnreachableError)) live = null;
      }
      if (live !== null && this.#state.session === null && !this.#signedOutDuringStart) {
        this.#set({
          session: live,
          screen: this.#state.settings?.watching === true ? 'monitor' : 'setup',
        });
      }
    }
    this.#set({ loading: false });
  }

  /** The keyring notice the first time only. */
  #keyringNotice(): string | undefined {
    if (this.#keyringTold) return undefined;
    this.#keyringTold = true;
    return KEYRING_NOTICE;
  }

  #detach(): void {
    this.#attached = false;
    this.#keeper.stop();
    this.#cancelPauseEnd();
    this.#stopEngine();
    this.#engineKey = '';
    for (const cleanup of this.#cleanups.splice(0)) cleanup();
  }

  /**
   * A new engine whenever the session begins or ends or a watch setting changes. Returns what the
   * state loses when a run ends, for the caller to apply; it never sets the state itself.
   */
  #manageEngine(): Partial<ShellState> {
    const { session, settings } = this.#state;
    const wish = engineWish(this.#state, this.#sessionEpoch, this.#engine !== null);
    if (wish.key === this.#engineKey) return {};
    this.#engineKey = wish.key;
    const ended = this.#endRun();
    if (!wish.run || session === null || settings === null) return ended;
    const engineSettings = this.#catchUpAfterPause ? { ...settings, catchUp: true } : settings;
    this.#catchUpAfterPause = false;
    const engine = this.#createEngine(session, engineSettings, {
      onDownload: (record) => {
        this.#remember(record);
        this.#set({
          sessionCount: this.#state.sessionCount + 1,
          lastDownload: record,
          failures: clearFailureOf(this.#state.failures, record.path),
          announcement: `Downloaded ${record.name}`,
        });
      },
      onFailure: (failure) => {
        const known = this.#state.failures.some(
          (row) => row.path === failure.path && row.title === failure.title,
        );
        this.#set({
          failures: addFailure(this.#state.failures, failure),
          ...(known ? {} : { announcement: `Download failed: ${failure.name}` }),
        });
      },
      onPoll: (count) => {
        // The folder lists again, so a failure to list it is no longer true.
        const folder = this.#state.settings?.watchFolder;
        const failures = this.#state.failures;
        const stale = failures.some((row) => row.name === WATCH_FOLDER_ROW && row.path === folder);
        // A poll that changes nothing leaves the state as it is, so nothing is drawn again.
        if (!stale && count === this.#state.remoteFileCount) return;
        this.#set({
          remoteFileCount: count,
          ...(stale
            ? {
                failures: failures.filter(
                  (row) => !(row.name === WATCH_FOLDER_ROW && row.path === folder),
                ),
              }
            : {}),
        });
      },
      onTransfers: (transfers) => {
        if (this.#engine === engine) this.#set({ transfers });
      },
      onOutage: (detail) => {
        if (this.#engine === engine && this.#state.outage !== detail) this.#set({ outage: detail });
      },
      onTreeLimit: (limit) => {
        if (this.#engine === engine) this.#set({ treeLimit: limit });
      },
      onLeftAlone: (count) => {
        if (this.#engine === engine) this.#set({ leftAlone: count });
      },
    });
    this.#engine = engine;
    void engine.start().catch(swallow);
    return ended;
  }

  #remember(record: DownloadRecord): void {
    const recent = recordDownload(this.#state.recent, {
      name: record.name,
      path: record.path,
      localPath: record.localPath ?? '',
      size: record.size ?? null,
      at: record.at,
      ...(record.localCopyPath === undefined ? {} : { localCopyPath: record.localCopyPath }),
    });
    this.#set({ recent });
    // One write at a time, so an older list never lands after a newer one.
    const write = this.#recentWrites.then(() => this.#services.store.saveRecent(recent));
    this.#recentWrites = write.catch(swallow);
  }

  /** Pauses watching until then; the engine stops and starts again by itself at that time. */
  pause = async (until: number): Promise<void> => {
    const { settings, session } = this.#state;
    if (settings?.watching !== true || session === null || !Number.isFinite(until)) return;
    this.#schedulePauseEnd(until);
    this.#set({ pausedUntil: until });
    await this.#services.store.saveSettings({ pausedUntil: until }).catch(swallow);
  };

  /** Ends a pause at once. */
  resume = async (): Promise<void> => {
    this.#cancelPauseEnd();
    if (this.#state.pausedUntil === null) return;
    this.#catchUpAfterPause = true;
    this.#set({ pausedUntil: null });
    await this.#services.store.saveSettings({ pausedUntil: null }).catch(swallow);
  };

  /** The tray's "Start watching": the saved settings, or the end of a pause. */
  trayStart = async (): Promise<void> => {
    const { settings, session, pausedUntil } = this.#state;
    const action = trayStartAction(settings, session, pausedUntil);
    if (action === 'resume') await this.resume();
    else if (action === 'start' && settings !== null) await this.onStart(settings);
  };

  #schedulePauseEnd(until: number): void {
    this.#cancelPauseEnd();
    this.#pauseTimer = setTimeout(() => void this.resume(), Math.max(0, until - this.#now()));
  }

  #cancelPauseEnd(): void {
    if (this.#pauseTimer !== undefined) clearTimeout(this.#pauseTimer);
    this.#pauseTimer = undefined;
  }

  /** Stops the running engine; returns what the state loses with the run, without applying it. */
  #endRun(): Partial<ShellState> {
    const engine = this.#engine;
    this.#engine = null;
    engine?.stop();
    return endedRun(this.#state);
  }

  /** Stops the running engine outside a state change. */
  #stopEngine(): void {
    const ended = this.#endRun();
    if (Object.keys(ended).length > 0) this.#set(ended);
  }

  /** Fetches what the running engine left alone at its start. */
  downloadLeftAlone = (): void => {
    void this.#engine?.downloadLeftAlone?.().catch(swallow);
  };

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
    const saved = await store.saveSession(session).then(
      () => true,
      () => false,
    );
    const notice = saved ? undefined : this.#keyringNotice();
    this.#set({
      session,
      sessionCount: 0,
      lastDownload: null,
      failures: [],
      loginError: null,
      screen: 'setup',
      ...(notice === undefined ? {} : { notice }),
    });
  };

  onSave = async (settings: WatchSettings): Promise<void> => {
    const saved = await this.#services.store.saveSettings(settings);
    this.#set({ settings: saved });
    this.#engine?.updateSettings(saved);
  };

  onStart = async (settings: WatchSettings): Promise<void> => {
    this.#cancelPauseEnd();
    const saved = await this.#services.store.saveSettings({
      ...settings,
      watching: true,
      pausedUntil: null,
    });
    this.#set({
      pausedUntil: null,
      settings: saved,
      sessionCount: 0,
      lastDownload: null,
      failures: [],
      screen: 'monitor',
    });
  };

  stopWatching = async (): Promise<void> => {
    this.#stopEngine();
    this.#cancelPauseEnd();
    try {
      const saved = await this.#services.store.saveSettings({ watching: false, pausedUntil: null });
      this.#set({ settings: saved, screen: 'setup', pausedUntil: null });
    } catch {
      // The file still says watching; the screen and the engine follow the user's wish anyway.
      const settings = this.#state.settings;
      this.#set({
        settings: settings === null ? null : { ...settings, watching: false },
        screen: 'setup',
        pausedUntil: null,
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
    this.#keeper.forgetWait();
    this.#cancelPauseEnd();
    // Nobody sees the window: the desktop tells of a sign-out that the user did not ask for.
    if (forcedMessage !== null && this.#isHidden()) {
      void this.#notify(SIGNED_OUT_NOTIFICATION).catch(swallow);
    }
    await Promise.resolve(signOutMember()).catch(swallow);
    sessions.forgetPendingSaves();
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
      waitingForNetwork: false,
      pausedUntil: null,
      announcement: 'Signed out',
    });
  }
}
