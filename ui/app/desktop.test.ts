import { describe, expect, it, vi } from 'vitest';
import { CLOSE_NOTICE_TITLE, createDesktop } from './desktop';

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

function setUp() {
  let enabled = false;
  const startAtLogin = vi.fn((next?: boolean) => {
    if (next !== undefined) enabled = next;
    return Promise.resolve(enabled);
  });
  const notify = vi.fn<(title: string, body?: string) => Promise<void>>(() => Promise.resolve());
  const storage = memoryStorage();
  const desktop = createDesktop({ storage, startAtLogin, notify, log: () => {} });
  return { desktop, startAtLogin, notify, storage, isEnabled: () => enabled };
}

describe('start at login', () => {
  it('turns on when watching first starts, and only then', async () => {
    const { desktop, isEnabled, startAtLogin } = setUp();
    expect(await desktop.startAtLogin.read()).toBe(false);
    await desktop.watchingStarted();
    expect(isEnabled()).toBe(true);
    await desktop.startAtLogin.set(false);
    await desktop.watchingStarted();
    expect(isEnabled()).toBe(false);
    expect(startAtLogin.mock.calls).toEqual([[], [true], [false]]);
  });

  it('leaves the choice alone when the user made one before watching', async () => {
    const { desktop, isEnabled } = setUp();
    await desktop.startAtLogin.set(false);
    await desktop.watchingStarted();
    expect(isEnabled()).toBe(false);
  });

  it('a core that cannot write the entry is logged, not thrown', async () => {
    const log = vi.fn();
    const desktop = createDesktop({
      storage: memoryStorage(),
      startAtLogin: () => Promise.reject(new Error('Permission denied (os error 13)')),
      notify: () => Promise.resolve(),
      log,
    });
    await desktop.watchingStarted();
    expect(log).toHaveBeenCalledOnce();
  });
});

describe('the close notice', () => {
  it('is said once per run', async () => {
    const { desktop, notify } = setUp();
    await desktop.windowHidden();
    await desktop.windowHidden();
    expect(notify).toHaveBeenCalledOnce();
    expect(notify.mock.calls[0]?.[0]).toBe(CLOSE_NOTICE_TITLE);
  });
});
