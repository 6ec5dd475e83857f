import { act, render, screen, waitFor } from '@testing-library/react';
import { options } from 'preact';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import {
  installFakeCore,
  jsonReply,
  type FakeCore,
  type FakeCredentials,
  type FakeHttp,
  type FakeStore,
  type FakeWindow,
} from '../platform/fake';
import * as sessionModule from '../session';
import type { Session, WatchSettings } from '../session';
import type { WatchCallbacks } from '../watch';
import { App } from './App';
import { createServices, type AppServices } from './services';
import type { EngineLike } from './shell-controller';
import { testSession } from '../test-fixtures';

vi.mock('../session', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../session')>()),
  installOAuthBridge: vi.fn(),
  signOutMember: vi.fn(() => Promise.resolve()),
  isMembershipConfigured: vi.fn(() => true),
  currentMemberToken: vi.fn(() => Promise.resolve(null)),
}));

const SESSION_URL = 'https://www.example.invalid/api/auth/autodownload-session';
const FAR = 4_000_000_000_000;

const STORED: Session = testSession({ accessToken: 'old-access', email: 'me@example.com' });

const SETTINGS: WatchSettings = {
  watchFolder: '/Storage/Inbox',
  localFolder: '/home/me/In',
  playSound: true,
  showAlerts: true,
  watching: true,
};

const exchanged = jsonReply(200, {
  status: 'ok',
  sftpgo: {
    accessToken: 'new-access',
    expiresAt: FAR,
    serverUrl: STORED.serverUrl,
    username: STORED.username,
  },
  // The same member as the stored session, so a renewal changes nothing on the screen.
  member: { id: STORED.memberId, email: STORED.email },
});

interface RecordedEngine extends EngineLike {
  settings: WatchSettings;
  callbacks: WatchCallbacks;
  stopped: boolean;
  polls: number;
}

let fake: FakeCore;
let store: FakeStore;
let credentials: FakeCredentials;
let http: FakeHttp;
let win: FakeWindow;
let engines: RecordedEngine[];

function services(): AppServices {
  return {
    ...createServices(),
    createEngine: (_session, settings, callbacks) => {
      const engine: RecordedEngine = {
        settings,
        callbacks,
        stopped: false,
        polls: 0,
        start: () => Promise.resolve(),
        stop: () => {
          engine.stopped = true;
        },
        pollNow: () => {
          engine.polls += 1;
          return Promise.resolve();
        },
        updateSettings: (next) => {
          engine.settings = next;
        },
      };
      engines.push(engine);
      return engine;
    },
  };
}

beforeEach(() => {
  fake = installFakeCore();
  store = fake.useStore();
  credentials = fake.useCredentials();
  http = fake.useHttp();
  win = fake.useWindow();
  fake.useDialogs();
  fake.answer('update_tray_menu', { value: null });
  engines = [];
});

afterEach(() => {
  fake.uninstall();
  delete document.documentElement.dataset.ready;
});

const ready = () => document.documentElement.dataset.ready;
const running = () => engines.filter((engine) => !engine.stopped);
const trayStatuses = () => fake.callsOf('update_tray_menu');
const storedSettings = () =>
  store.onDisk('settings.json')?.appSettings as WatchSettings | undefined;

function signedInBefore(settings: WatchSettings = SETTINGS) {
  credentials.secret = JSON.stringify(STORED);
  store.seed('settings.json', { appSettings: settings });
}

async function renderApp() {
  const view = render(<App services={services()} />);
  await waitFor(() => expect(ready()).toBe('true'));
  return view;
}

describe('start-up', () => {
  it('shows the login screen in its narrow column of a centred window, and says the page is ready', async () => {
    expect(ready()).toBeUndefined();
    await renderApp();
    expect(screen.getByRole('heading', { name: 'Log in' })).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Corvella' })).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Auto-Downloader');
    expect(document.querySelector('main')?.className).toBe('frame');
    // On the fake's 1280x800 work area, with the fake frame's 28 pixels of title bar.
    expect(win.inner).toEqual({ width: 1020, height: 720 });
    expect(win.position).toEqual({ x: 130, y: 26 });
    await waitFor(() =>
      expect(trayStatuses()).toContainEqual({ watching: false, sessionCount: 0, signedIn: false }),
    );
  });

  it('resumes watching with a stored session when the settings say so', async () => {
    signedInBefore();
    http.on(`POST ${SESSION_URL}`, exchanged);
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'Watching' })).toBeTruthy();
    expect(screen.getByText('me@example.com').tagName).toBe('STRONG');
    expect(running()).toHaveLength(1);
    expect(JSON.parse(credentials.secret ?? '{}')).toMatchObject({ accessToken: 'new-access' });
    await waitFor(() =>
      expect(trayStatuses().at(-1)).toEqual({
        watching: true,
        sessionCount: 0,
        signedIn: true,
        canStart: true,
      }),
    );
  });

  it('keeps the session and the watching while the network is down, then resumes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      signedInBefore();
      http.once(`POST ${SESSION_URL}`, { error: 'error sending request: Could not resolve host' });
      http.on(`POST ${SESSION_URL}`, exchanged);
      await renderApp();
      expect(screen.getByText('Waiting for the network…')).toBeTruthy();
      expect(screen.getByRole('heading', { name: 'Watching' })).toBeTruthy();
      expect(storedSettings()?.watching).toBe(true);
      expect(JSON.parse(credentials.secret ?? 'null')).toEqual(STORED);
      expect(trayStatuses().at(-1)).toMatchObject({ waitingForNetwork: true });
      expect(running()).toHaveLength(0);

      await act(() => vi.advanceTimersByTimeAsync(5_000));
      await waitFor(() => expect(screen.queryByText('Waiting for the network…')).toBeNull());
      expect(screen.getByText('me@example.com')).toBeTruthy();
      expect(running()).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('ends on the login screen with the loss told when the backend refuses the session', async () => {
    signedInBefore();
    http.on(`POST ${SESSION_URL}`, jsonReply(401, { status: 'error', message: 'Expired' }));
    await renderApp();
    expect((await screen.findByRole('alert')).textContent).toBe(
      'We lost connection, please log back in',
    );
    expect(screen.getByRole('heading', { name: 'Log in' })).toBeTruthy();
    await waitFor(() => expect(credentials.secret).toBeNull());
    expect(storedSettings()?.watching).toBe(false);
    expect(running()).toHaveLength(0);
  });

  it('tells once that the settings file was damaged, and goes on with the defaults', async () => {
    store.seedDamaged('settings.json');
    await renderApp();
    expect(screen.getByRole('alert').textContent).toMatch(/settings file could not be read/);
    expect(screen.getByRole('heading', { name: 'Log in' })).toBeTruthy();
  });
  it('keeps the login screen narrow when a tray stop request comes while signed out', async () => {
    await renderApp();
    const placings = fake.callsOf('window.setSize').length;
    act(() => {
      fake.fire('tray-stop-request', null);
    });
    await waitFor(() => expect(storedSettings()?.watching).toBe(false));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(screen.getByRole('heading', { name: 'Log in' })).toBeTruthy();
    expect(document.querySelector('main')?.className).toBe('frame');
    expect(fake.callsOf('window.setSize')).toHaveLength(placings);
  });
});

describe('while watching', () => {
  beforeEach(() => {
    signedInBefore();
    http.on(`POST ${SESSION_URL}`, exchanged);
  });

  it('returns to setup with watching off on the tray stop request', async () => {
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    act(() => {
      fake.fire('tray-stop-request', null);
    });
    expect(await screen.findByRole('button', { name: 'Start watching' })).toBeTruthy();
    expect(storedSettings()?.watching).toBe(false);
    expect(running()).toHaveLength(0);
    await waitFor(() =>
      expect(trayStatuses().at(-1)).toEqual({
        watching: false,
        sessionCount: 0,
        signedIn: true,
        canStart: true,
      }),
    );
  });

  it('counts a download, shows it, and drops the failure row of its path', async () => {
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    const [engine] = running();
    const row = {
      id: 'x',
      name: 'a.pdf',
      path: '/Storage/Inbox/a.pdf',
      message: 'Download failed (404 Not Found)',
      code: '404',
      title: 'File not found',
      explanation: 'Gone.',
      at: 1,
    };
    act(() => engine.callbacks.onFailure(row));
    expect(screen.getByRole('heading', { name: 'Failed downloads (1)' })).toBeTruthy();
    // The figure counts today's files.
    act(() => engine.callbacks.onDownload({ name: 'a.pdf', path: row.path, at: Date.now() }));
    expect(screen.queryByRole('heading', { name: /Failed downloads/ })).toBeNull();
    expect(document.querySelector('.figure')?.textContent).toBe('1');
    expect(screen.getByText(/Last download:/).textContent).toContain('a.pdf');
    await waitFor(() =>
      expect(trayStatuses().at(-1)).toEqual({
        watching: true,
        sessionCount: 1,
        signedIn: true,
        canStart: true,
      }),
    );
  });

  it('draws nothing again for a poll that changes nothing, and the changed count when it changes', async () => {
    // Every element or component the page runtime goes over again, as it goes over it.
    let drawn = 0;
    const earlier = options.diffed?.bind(options);
    options.diffed = (vnode) => {
      drawn += 1;
      earlier?.(vnode);
    };
    onTestFinished(() => {
      options.diffed = earlier;
    });
    render(<App services={services()} />);
    await waitFor(() => expect(ready()).toBe('true'));
    await screen.findByRole('heading', { name: 'Watching' });
    const [engine] = running();
    act(() => {
      engine.callbacks.onFailure({
        id: 'x',
        name: 'a.pdf',
        path: '/Storage/Inbox/a.pdf',
        message: 'Download failed (404 Not Found)',
        code: '404',
        title: 'File not found',
        explanation: 'Gone.',
        at: 1,
      });
      engine.callbacks.onDownload({ name: 'b.pdf', path: '/Storage/Inbox/b.pdf', at: Date.now() });
      engine.callbacks.onPoll(12);
    });
    await screen.findByText(/^12 files currently/);
    const before = drawn;
    act(() => {
      engine.callbacks.onPoll(12);
      engine.callbacks.onPoll(12);
    });
    expect(drawn).toBe(before);
    act(() => engine.callbacks.onPoll(13));
    expect(drawn).toBeGreaterThan(before);
    expect(screen.getByText(/^13 files currently/)).toBeTruthy();
  });

  it('polls at once when the window gains focus, and not when it loses it', async () => {
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    act(() => {
      fake.fire('window-focus-changed', { focused: false });
      fake.fire('window-focus-changed', { focused: true });
    });
    expect(running()[0].polls).toBe(1);
  });

  it('answers the tray menu opening with the present status', async () => {
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    const before = trayStatuses().length;
    act(() => {
      fake.fire('tray-menu-open', null);
    });
    await waitFor(() => expect(trayStatuses()).toHaveLength(before + 1));
  });

  it('signs out to the login screen and forgets the session', async () => {
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    await userEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByRole('heading', { name: 'Log in' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(credentials.secret).toBeNull();
    expect(storedSettings()).toMatchObject({ ...SETTINGS, watching: false });
    expect(vi.mocked(sessionModule.signOutMember)).toHaveBeenCalled();
    expect(running()).toHaveLength(0);
  });

  it('edits settings: stops watching and shows setup in the wide frame', async () => {
    http.on(/dirs\?path=/, jsonReply(200, []));
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    await userEvent.click(screen.getByRole('button', { name: 'Edit settings' }));
    await screen.findByRole('button', { name: 'Start watching' });
    expect(document.querySelector('main')?.className).toBe('frame frame--wide');
    expect(running()).toHaveLength(0);
    await waitFor(() => expect(win.inner.width).toBe(1020));

    await userEvent.click(screen.getByRole('button', { name: 'Start watching' }));
    expect(await screen.findByRole('heading', { name: 'Watching' })).toBeTruthy();
    expect(running()).toHaveLength(1);
    expect(storedSettings()?.watching).toBe(true);
  });
});

const failureRow = (index: number) => ({
  id: `row-${index}`,
  name: `file-${index}.pdf`,
  path: `/Storage/Inbox/file-${index}.pdf`,
  message: 'Download failed (503 Service Unavailable)',
  code: '503',
  title: 'Server temporarily unavailable',
  explanation: 'The download proxy could not reach storage.',
  at: index,
});

describe('fitting the monitor', () => {
  beforeEach(() => {
    signedInBefore();
    http.on(`POST ${SESSION_URL}`, exchanged);
  });

  it('keeps a tall failure list on a short work area inside it, with the buttons outside the scroll', async () => {
    win.workArea = { x: 0, y: 0, width: 1366, height: 500 };
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    // The monitor takes the whole width; the fake frame's 28 pixels come off the height.
    expect(document.querySelector('main')?.className).toBe('frame frame--wide');
    expect(win.inner).toEqual({ width: 1020, height: 472 });
    const [engine] = running();
    const placings = fake.callsOf('window.setSize').length;
    act(() => {
      for (let index = 0; index < 40; index += 1) engine.callbacks.onFailure(failureRow(index));
    });
    await screen.findByRole('list', { name: /Failed downloads/ });
    // The window keeps its size; the list scrolls inside it.
    expect(fake.callsOf('window.setSize')).toHaveLength(placings);

    const stop = screen.getByRole('button', { name: 'Stop watching' });
    expect(stop.closest('.screen__footer')).not.toBeNull();
    expect(stop.closest('.screen__body')).toBeNull();
    expect(
      screen.getByRole('list', { name: /Failed downloads/ }).closest('.screen__body'),
    ).not.toBeNull();
  });

  it('keeps the setup buttons out of the scrolling body, with any error beside them', async () => {
    http.on(/dirs\?path=/, jsonReply(200, []));
    signedInBefore({ ...SETTINGS, watching: false, localFolder: '' });
    await renderApp();
    await userEvent.click(await screen.findByRole('button', { name: 'Start watching' }));
    const error = screen.getByRole('alert');
    expect(error.textContent).toBe('Choose a local destination folder');
    for (const element of [error, screen.getByRole('button', { name: 'Save settings' })]) {
      expect(element.closest('.screen__footer')).not.toBeNull();
    }
  });
});

describe('accessibility of the three screens', () => {
  async function seriousViolations(): Promise<string[]> {
    const { default: axe } = await import('axe-core');
    const results = await axe.run(document.body, { resultTypes: ['violations'] });
    return results.violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map((violation) => `${violation.id}: ${violation.nodes.map((n) => n.html).join(' | ')}`);
  }

  it('login', async () => {
    await renderApp();
    await userEvent.click(screen.getByRole('button', { name: 'Send login code' }));
    expect(await seriousViolations()).toEqual([]);
  });

  it('setup, with its folder tree open', async () => {
    signedInBefore({ ...SETTINGS, watching: false });
    http.on(`POST ${SESSION_URL}`, exchanged);
    http.on(
      /dirs\?path=/,
      jsonReply(200, [
        { name: 'Inbox', size: -1 },
        { name: 'Archive', size: -1 },
      ]),
    );
    await renderApp();
    await screen.findByRole('treeitem', { name: 'Inbox' });
    await userEvent.click(screen.getByRole('button', { name: 'Create in selected folder' }));
    expect(await seriousViolations()).toEqual([]);
  });

  it('monitor, with a download and failures', async () => {
    signedInBefore();
    http.on(`POST ${SESSION_URL}`, exchanged);
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    const [engine] = running();
    act(() => {
      engine.callbacks.onDownload({ name: 'a.pdf', path: '/Storage/Inbox/a.pdf', at: 1 });
      engine.callbacks.onFailure(failureRow(1));
    });
    expect(await seriousViolations()).toEqual([]);
  });
});

describe('announcements', () => {
  it('tells a screen reader politely of downloads, failures and a sign-out', async () => {
    signedInBefore();
    http.on(`POST ${SESSION_URL}`, exchanged);
    await renderApp();
    await screen.findByRole('heading', { name: 'Watching' });
    const region = document.querySelector('[aria-live="polite"].visually-hidden');
    const [engine] = running();
    act(() => engine.callbacks.onDownload({ name: 'a.pdf', path: '/Storage/Inbox/a.pdf', at: 1 }));
    expect(region?.textContent).toBe('Downloaded a.pdf');
    act(() => engine.callbacks.onFailure(failureRow(7)));
    expect(region?.textContent).toBe('Download failed: file-7.pdf');
    await userEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await screen.findByRole('heading', { name: 'Log in' });
    expect(document.querySelector('[aria-live="polite"].visually-hidden')?.textContent).toBe(
      'Signed out',
    );
  });
});
