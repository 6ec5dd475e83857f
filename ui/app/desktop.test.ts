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
  it('is on from the first read, so the box shows what the desktop will do', async () => {
    const { desktop, isEnabled, startAtLogin } = setUp();
    expect(await desktop.startAtLogin.read()).toBe(true);
    expect(isEnabled()).toBe(true);
    // The default is applied once; later reads only read.
    expect(await desktop.startAtLogin.read()).toBe(true);
    expect(startAtLogin.mock.calls).toEqual([[true], []]);
  });

  it.each([
    ['the user turned it off', false],
    ['the user turned it on', true],
  ])('is never changed again once %s', async (_case, choice) => {
    const { desktop, isEnabled } = setUp();
    await desktop.startAtLogin.read();
    await desktop.startAtLogin.set(choice);
    expect(await desktop.startAtLogin.read()).toBe(choice);
    expect(isEnabled()).toBe(choice);
  });

  it('an entry removed outside the program reads as off and stays off', async () => {
    const { desktop, startAtLogin } = setUp();
    await desktop.startAtLogin.read();
    startAtLogin.mockImplementationOnce(() => Promise.resolve(false));
    expect(await desktop.startAtLogin.read()).toBe(false);
    expect(startAtLogin).not.toHaveBeenLastCalledWith(true);
  });

  it('a core that cannot write the default leaves it to be tried at the next read', async () => {
    const storage = memoryStorage();
    const call = vi.fn<(enabled?: boolean) => Promise<boolean>>(() =>
      Promise.reject(new Error('Permission denied (os error 13)')),
    );
    const desktop = createDesktop({ storage, startAtLogin: call, notify: () => Promise.resolve() });
    await expect(desktop.startAtLogin.read()).rejects.toThrow('Permission denied');
    call.mockImplementation((enabled) => Promise.resolve(enabled ?? false));
    expect(await desktop.startAtLogin.read()).toBe(true);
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
