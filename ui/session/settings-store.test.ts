import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  installFakeCore,
  type FakeCore,
  type FakeCredentials,
  type FakeStore,
} from '../platform/fake';
import { DEFAULT_SETTINGS, MAX_PERSISTED_SEEN, seenScope, SettingsStore } from './settings-store';
import type { Session } from './types';
import { testSession } from '../test-fixtures';

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
});

const FILE = 'settings.json';

function setup(onDisk?: Record<string, unknown>): {
  kv: FakeStore;
  keychain: FakeCredentials;
  settings: SettingsStore;
} {
  core = installFakeCore();
  const kv = core.useStore();
  if (onDisk !== undefined) kv.seed(FILE, onDisk);
  const keychain = core.useCredentials();
  return { kv, keychain, settings: new SettingsStore() };
}

const SESSION: Session = testSession();

describe('settings', () => {
  it('reads the five defaults without a store file, and no session', async () => {
    const { settings } = setup();
    expect(await settings.loadSettings()).toEqual(DEFAULT_SETTINGS);
    expect(await settings.loadSession()).toBeNull();
    expect(await settings.takeDamagedNotice()).toBe(false);
  });

  it.each<[string, unknown, Record<string, unknown>]>([
    ['only watching', { watching: true }, { ...DEFAULT_SETTINGS, watching: true }],
    ['a stored null', { localFolder: null }, { ...DEFAULT_SETTINGS, localFolder: null }],
    ['an unknown member', { theme: 'dark' }, { ...DEFAULT_SETTINGS, theme: 'dark' }],
    ['not a record', 'garbage', { ...DEFAULT_SETTINGS }],
  ])('overlays %s on the defaults', async (_case, stored, read) => {
    const { settings } = setup({ appSettings: stored });
    expect(await settings.loadSettings()).toEqual(read);
  });

  it('merges a patch, saves the file and returns all members', async () => {
    const stored = {
      watchFolder: '/Storage/In',
      localFolder: '/home/u',
      playSound: false,
      showAlerts: false,
      watching: true,
      extra: 1,
    };
    const { kv, settings } = setup({ appSettings: stored });
    const written = await settings.saveSettings({ watching: false });
    expect(written).toEqual({ ...stored, watching: false });
    expect(kv.onDisk(FILE)).toEqual({ appSettings: written });
  });

  it('applies overlapping patches one after another so that neither is lost', async () => {
    const { kv, settings } = setup();
    await Promise.all([
      settings.saveSettings({ localFolder: '/home/u/Downloads' }),
      settings.saveSettings({ watching: true }),
      settings.saveSettings({ watchFolder: '/Storage/In' }),
    ]);
    expect(kv.onDisk(FILE)?.appSettings).toEqual({
      ...DEFAULT_SETTINGS,
      localFolder: '/home/u/Downloads',
      watching: true,
      watchFolder: '/Storage/In',
    });
  });

  it('keeps writing after a failed write', async () => {
    const { kv, settings } = setup();
    kv.fail('save', 'No space left on device (os error 28)');
    await expect(settings.saveSettings({ watching: true })).rejects.toThrow('os error 28');
    kv.heal();
    await expect(settings.saveSettings({ playSound: false })).resolves.toMatchObject({
      watching: true,
      playSound: false,
    });
  });

  it('tells about a damaged file once and starts from the defaults', async () => {
    core = installFakeCore();
    core.useStore().seedDamaged(FILE);
    core.useCredentials();
    const settings = new SettingsStore();
    expect(await settings.takeDamagedNotice()).toBe(true);
    expect(await settings.takeDamagedNotice()).toBe(false);
    expect(await settings.loadSettings()).toEqual(DEFAULT_SETTINGS);
  });

  it('passes a failed opening on to every operation', async () => {
    core = installFakeCore();
    core.useStore().fail('load', 'Permission denied (os error 13)');
    const settings = new SettingsStore();
    await expect(settings.loadSettings()).rejects.toThrow('Permission denied (os error 13)');
    await expect(settings.saveSettings({})).rejects.toThrow('Permission denied (os error 13)');
  });
});

describe('session', () => {
  it('keeps the session in the credential store, never in the file', async () => {
    const { kv, keychain, settings } = setup();
    await settings.saveSession(SESSION);
    expect(JSON.parse(keychain.secret ?? '')).toEqual(SESSION);
    expect(await settings.loadSession()).toEqual(SESSION);
    await settings.clearSession();
    expect(keychain.secret).toBeNull();
    expect(await settings.loadSession()).toBeNull();
    expect(JSON.stringify(kv.onDisk(FILE))).not.toContain('tok');
  });

  it('moves a session found in the file into the credential store', async () => {
    const { kv, keychain, settings } = setup({ session: SESSION, appSettings: { watching: true } });
    expect(await settings.loadSession()).toEqual(SESSION);
    expect(JSON.parse(keychain.secret ?? '')).toEqual(SESSION);
    expect(kv.onDisk(FILE)).toEqual({ appSettings: { watching: true } });
  });

  it('prefers the credential store over a leftover entry in the file', async () => {
    const { keychain, settings } = setup({ session: { ...SESSION, accessToken: 'old' } });
    keychain.secret = JSON.stringify(SESSION);
    expect(await settings.loadSession()).toEqual(SESSION);
    await settings.clearSession();
    expect(await settings.loadSession()).toBeNull();
  });

  it('clears after a save that was still waiting on the keyring, whatever order they answer in', async () => {
    const { keychain, settings } = setup();
    const held: (() => void)[] = [];
    core?.answer(
      'credentials.set',
      ({ secret }) =>
        new Promise<null>((resolve) =>
          held.push(() => {
            keychain.secret = secret;
            resolve(null);
          }),
        ),
    );
    const saving = settings.saveSession(SESSION);
    const clearing = settings.clearSession();
    await vi.waitFor(() => expect(held).toHaveLength(1));
    held[0]?.();
    await Promise.all([saving, clearing]);
    expect(keychain.secret).toBeNull();
  });

  it('passes on a credential store failure', async () => {
    const { keychain, settings } = setup();
    keychain.fail('get', 'The keyring is locked');
    await expect(settings.loadSession()).rejects.toThrow('The keyring is locked');
  });
});

describe('seen maps', () => {
  const SCOPE = seenScope('https://eu.storage.example.invalid', '/Storage');

  it('names the scope by server and folder, without escaping', () => {
    expect(SCOPE).toBe('https://eu.storage.example.invalid:/Storage');
  });

  it('writes both keys in map order and reads them back in that order', async () => {
    const { kv, settings } = setup();
    const seen = new Map([
      ['/Storage/z', 3],
      ['/Storage/a', -1],
      ['/Storage/m', 0],
    ]);
    await settings.saveSeen(SCOPE, seen);
    const disk = kv.onDisk(FILE) ?? {};
    expect(Object.keys(disk[`seenSizes:${SCOPE}`] as object)).toEqual([
      '/Storage/z',
      '/Storage/a',
      '/Storage/m',
    ]);
    expect(disk[`seen:${SCOPE}`]).toEqual(['/Storage/z', '/Storage/a', '/Storage/m']);
    expect([...(await settings.loadSeen(SCOPE))]).toEqual([...seen]);
  });

  it.each<[string, Record<string, unknown>, [string, number][]]>([
    ['nothing stored', {}, []],
    [
      'only the old path list',
      { [`seen:${SCOPE}`]: ['/Storage/a', '/Storage/b'] },
      [
        ['/Storage/a', -1],
        ['/Storage/b', -1],
      ],
    ],
    [
      'sizes beside a list',
      { [`seenSizes:${SCOPE}`]: { '/Storage/a': 5 }, [`seen:${SCOPE}`]: ['/Storage/x'] },
      [['/Storage/a', 5]],
    ],
    [
      'sizes that are not an object',
      { [`seenSizes:${SCOPE}`]: ['/Storage/a'], [`seen:${SCOPE}`]: ['/Storage/b'] },
      [['/Storage/b', -1]],
    ],
  ])('loads %s', async (_case, onDisk, loaded) => {
    const { settings } = setup(onDisk);
    expect([...(await settings.loadSeen(SCOPE))]).toEqual(loaded);
  });

  it('takes the order from the path list when the sizes come back sorted', async () => {
    const { settings } = setup({
      [`seenSizes:${SCOPE}`]: { '/Storage/a': 1, '/Storage/b': 2, '/Storage/c': 3 },
      [`seen:${SCOPE}`]: ['/Storage/c', '/Storage/a'],
    });
    expect([...(await settings.loadSeen(SCOPE))]).toEqual([
      ['/Storage/c', 3],
      ['/Storage/a', 1],
      ['/Storage/b', 2],
    ]);
  });

  it.each<[string, number, number]>([
    ['below the cap', MAX_PERSISTED_SEEN - 1, MAX_PERSISTED_SEEN - 1],
    ['at the cap', MAX_PERSISTED_SEEN, MAX_PERSISTED_SEEN],
    ['one over the cap', MAX_PERSISTED_SEEN + 1, MAX_PERSISTED_SEEN],
    ['far over the cap', 5000, MAX_PERSISTED_SEEN],
  ])('persists the most recent entries %s', async (_case, count, kept) => {
    const { settings } = setup();
    const seen = new Map<string, number>();
    for (let i = 0; i < count; i += 1) seen.set(`/Storage/f${i}`, i);
    // An update keeps the position of the first insertion.
    seen.set('/Storage/f0', 99);
    await settings.saveSeen(SCOPE, seen);
    const loaded = await settings.loadSeen(SCOPE);
    expect(loaded.size).toBe(kept);
    expect([...loaded.keys()].at(-1)).toBe(`/Storage/f${count - 1}`);
    expect(loaded.has('/Storage/f0')).toBe(count <= MAX_PERSISTED_SEEN);
    expect(seen.size).toBe(count);
  });

  it('adds single entries after the saved map, and a later start reads them in that order', async () => {
    const { kv, settings } = setup();
    await settings.saveSeen(SCOPE, new Map([['/Storage/a', 1]]));
    const saves = kv.saves.length;
    await settings.saveSeenEntry(SCOPE, '/Storage/c', 3);
    await settings.saveSeenEntry(SCOPE, '/Storage/b', -1);
    await settings.saveSeenEntry(SCOPE, '/Storage/a', 4);
    expect(kv.saves).toHaveLength(saves);
    const restarted = new SettingsStore();
    expect([...(await restarted.loadSeen(SCOPE))]).toEqual([
      ['/Storage/a', 4],
      ['/Storage/c', 3],
      ['/Storage/b', -1],
    ]);
  });

  it('finds the same map after signing out and in again', async () => {
    const { settings } = setup();
    await settings.saveSession(SESSION);
    await settings.saveSeen(SCOPE, new Map([['/Storage/a', 1]]));
    await settings.clearSession();
    await settings.saveSession({ ...SESSION, accessToken: 'new' });
    expect([...(await settings.loadSeen(SCOPE))]).toEqual([['/Storage/a', 1]]);
  });
});
