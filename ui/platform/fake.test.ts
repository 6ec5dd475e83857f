import { afterEach, describe, expect, it } from 'vitest';
import { FakeCore, installFakeCore, type FakeAnswer } from './fake';
import { invoke, isCorePresent, listen } from './index';

let fake: FakeCore | undefined;

afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

describe('scripted answers', () => {
  it.each<[string, FakeAnswer<'app.getVersion'>]>([
    ['a value', { value: '0.1.6' }],
    ['a function of the arguments', () => '0.1.6'],
    ['an async function', () => Promise.resolve('0.1.6')],
  ])('answers with %s', async (_kind, answer) => {
    fake = installFakeCore().answer('app.getVersion', answer);
    await expect(invoke('app.getVersion')).resolves.toBe('0.1.6');
  });

  it.each<[string, FakeAnswer<'ensure_directory'>]>([
    ['an error text', { error: 'File exists (os error 17)' }],
    [
      'a function that throws',
      () => {
        throw new Error('File exists (os error 17)');
      },
    ],
    [
      'an async function that rejects',
      () => Promise.reject(new Error('File exists (os error 17)')),
    ],
  ])('fails with %s', async (_kind, answer) => {
    fake = installFakeCore().answer('ensure_directory', answer);
    await expect(invoke('ensure_directory', { path: '/x' })).rejects.toThrow(
      'File exists (os error 17)',
    );
  });

  it('passes the decoded arguments to an answer function and records every call', async () => {
    fake = installFakeCore().answer('open_external_url', ({ url }) => {
      if (!url.startsWith('https:')) throw new Error('Only HTTPS links are allowed');
      return null;
    });
    await invoke('open_external_url', { url: 'https://www.example.invalid/profile' });
    await expect(invoke('open_external_url', { url: 'mailto:a@b' })).rejects.toThrow(
      'Only HTTPS links are allowed',
    );
    expect(fake.callsOf('open_external_url')).toEqual([
      { url: 'https://www.example.invalid/profile' },
      { url: 'mailto:a@b' },
    ]);
  });

  it('fails a command that has no answer, naming it', async () => {
    fake = installFakeCore();
    await expect(invoke('play_notification_sound')).rejects.toThrow(
      'fake core: no answer for play_notification_sound',
    );
    expect(fake.calls).toEqual([{ name: 'play_notification_sound', args: {} }]);
  });

  it('fails a call whose arguments JSON cannot carry, as the real bridge would', async () => {
    fake = installFakeCore().answer('download_remote_file', { value: null });
    const args = {
      localPath: '/a',
      downloadUrl: 'https://example.invalid/a',
      authMode: 'direct' as const,
      expectedSize: 10n as unknown as number,
    };
    await expect(invoke('download_remote_file', args)).rejects.toThrow(TypeError);
  });
});

describe('installation', () => {
  it('uninstall removes the handle and every listener', () => {
    fake = installFakeCore();
    listen('watch-heartbeat', () => undefined);
    expect(fake.listenerCount('watch-heartbeat')).toBe(1);
    fake.uninstall();
    expect(isCorePresent()).toBe(false);
    expect(fake.listenerCount('watch-heartbeat')).toBe(0);
    expect(fake.fire('watch-heartbeat', null)).toBe(0);
  });

  it('uninstalling an old fake leaves a newer one in place', () => {
    const old = installFakeCore();
    fake = installFakeCore();
    old.uninstall();
    expect(window.__corvellaCore).toBe(fake.bridge);
  });
});
