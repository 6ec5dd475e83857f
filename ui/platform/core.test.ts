import { afterEach, describe, expect, expectTypeOf, it } from 'vitest';
import type { CoreBridge } from './bridge';
import { coreFailure, installFakeCore, type FakeCore } from './fake';
import {
  CORE_ABSENT_MESSAGE,
  CoreError,
  emit,
  invoke,
  isCorePresent,
  listen,
  type CommandArgs,
} from './index';

let fake: FakeCore | undefined;

afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  delete window.__corvellaCore;
});

// An iframe has its own globals, so its Error is not this page's Error.
function foreignError(message: string): unknown {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const ForeignError = (frame.contentWindow as unknown as { Error: ErrorConstructor }).Error;
  const error = new ForeignError(message);
  frame.remove();
  expect(error instanceof Error).toBe(false);
  return error;
}

function withFake(): FakeCore {
  fake = installFakeCore();
  return fake;
}

describe('without the core', () => {
  it('reports the core absent and rejects calls with a clear error', async () => {
    expect(isCorePresent()).toBe(false);
    await expect(invoke('app.getVersion')).rejects.toThrow(CORE_ABSENT_MESSAGE);
    await expect(invoke('stop_watch_heartbeat')).rejects.toThrow(CORE_ABSENT_MESSAGE);
    await expect(emit('tray-menu-open')).rejects.toThrow(CORE_ABSENT_MESSAGE);
  });

  it('accepts listeners that simply never hear anything', () => {
    const unlisten = listen('watch-heartbeat', () => undefined);
    expect(() => {
      unlisten();
    }).not.toThrow();
  });

  it('notices a core installed after the module loaded', async () => {
    expect(isCorePresent()).toBe(false);
    withFake().answer('app.getName', { value: 'Corvella Auto-Downloader' });
    expect(isCorePresent()).toBe(true);
    await expect(invoke('app.getName')).resolves.toBe('Corvella Auto-Downloader');
  });
});

describe('invoke', () => {
  const download: CommandArgs<'download_remote_file'> = {
    localPath: '/home/u/Downloads/a.pdf',
    downloadUrl: 'https://eu.example.invalid/api/v2/user/files?path=%2FStorage%2Fa.pdf',
    authMode: 'direct',
    apiKey: 'key',
    accessToken: null,
    expectedSize: 1024,
  };

  // What the core decodes: always one object, keys set to undefined are gone.
  it.each([
    ['app.getVersion', undefined, {}],
    ['stop_watch_heartbeat', undefined, {}],
    ['start_watch_heartbeat', undefined, {}],
    ['start_watch_heartbeat', { intervalMs: undefined }, {}],
    ['start_watch_heartbeat', { intervalMs: null }, { intervalMs: null }],
    ['start_watch_heartbeat', { intervalMs: 5000 }, { intervalMs: 5000 }],
    [
      'update_tray_menu',
      { watching: true, sessionCount: 2, signedIn: true },
      { watching: true, sessionCount: 2, signedIn: true },
    ],
    ['download_remote_file', download, download],
  ] as const)('%s %j reaches the core as %j', async (name, args, sent) => {
    const core = withFake().answer(name, { value: null });
    // The table mixes commands, so the per-name argument type cannot be checked here.
    await (invoke as (n: string, a?: object) => Promise<unknown>)(name, args);
    expect(core.calls).toEqual([{ name, args: sent }]);
  });

  it('hands back the core result', async () => {
    withFake().answer('app.getVersion', { value: '0.1.6' });
    await expect(invoke('app.getVersion')).resolves.toBe('0.1.6');
  });

  it('rejects with the core text unchanged, its kind and status beside it', async () => {
    withFake().answer('download_remote_file', {
      error: 'Download failed (404 Not Found — timed out)',
      code: 'http_status',
      status: 404,
    });
    const error: unknown = await invoke('download_remote_file', download).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CoreError);
    expect(error).toMatchObject({
      message: 'Download failed (404 Not Found — timed out)',
      code: 'http_status',
      status: 404,
    });
  });

  it.each<[string, () => unknown, object | null]>([
    ['a relayed Error', () => coreFailure('gone', 'disk'), { code: 'disk', status: undefined }],
    [
      'an Error of another realm',
      () => Object.assign(foreignError('gone') as object, { code: 'network' }),
      { code: 'network' },
    ],
    [
      'an object',
      () => ({ message: 'gone', code: 'http_status', status: 503 }),
      { code: 'http_status', status: 503 },
    ],
    [
      'a status that is no number',
      () => ({ message: 'gone', code: 'http_status', status: '503' }),
      {
        code: 'http_status',
        status: undefined,
      },
    ],
    ['a kind the page does not know', () => ({ message: 'gone', code: 'weird' }), null],
  ])('reads the kind of %s', async (_case, make, kind) => {
    const reason: unknown = make();
    window.__corvellaCore = {
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the point of the test
      invoke: () => Promise.reject(reason),
      listen: () => () => undefined,
      emit: () => Promise.resolve(),
    };
    const error: unknown = await invoke('app.getVersion').catch((e: unknown) => e);
    expect((error as Error).message).toBe('gone');
    if (kind === null) {
      expect(error).not.toBeInstanceOf(CoreError);
    } else {
      expect(error).toBeInstanceOf(CoreError);
      expect(error).toMatchObject(kind);
    }
  });

  // The relay lives in another script world, so its rejections need not be Errors of this realm.
  it.each([
    ['an Error', () => new Error('Tray icon not found')],
    ['an Error of another realm', () => foreignError('Tray icon not found')],
    ['a bare text', () => 'Tray icon not found'],
    ['an error-like object', () => ({ message: 'Tray icon not found' })],
  ])('turns %s into an Error with the same message', async (_kind, make) => {
    const reason: unknown = make();
    const bridge: CoreBridge = {
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the point of the test
      invoke: () => Promise.reject(reason),
      listen: () => () => undefined,
      emit: () => Promise.resolve(),
    };
    window.__corvellaCore = bridge;
    const error: unknown = await invoke('update_tray_menu', {
      watching: false,
      sessionCount: 0,
      signedIn: false,
    }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe('Tray icon not found');
  });

  it('turns a bridge that throws instead of rejecting into a rejection', async () => {
    window.__corvellaCore = {
      invoke: () => {
        throw new Error('relay gone');
      },
      listen: () => () => undefined,
      emit: () => Promise.resolve(),
    };
    await expect(invoke('hide_oauth_popup')).rejects.toThrow('relay gone');
  });

  it('types every call by the command map', () => {
    // Never run: the compiler checks these lines.
    const check = () => {
      expectTypeOf(invoke('app.getVersion')).resolves.toEqualTypeOf<string>();
      expectTypeOf(invoke('ensure_directory', { path: '/tmp' })).resolves.toEqualTypeOf<null>();
      // @ts-expect-error -- a required argument object is missing
      void invoke('ensure_directory');
      // @ts-expect-error -- not a command of the core
      void invoke('delete_everything');
      // @ts-expect-error -- sessionCount must be a number
      void invoke('update_tray_menu', { watching: true, sessionCount: '1', signedIn: true });
      // @ts-expect-error -- authMode is "proxied" or "direct"
      void invoke('download_remote_file', { ...download, authMode: 'ftp' });
    };
    expect(check).toBeTypeOf('function');
  });
});

describe('listen', () => {
  it('delivers the payload of its own event only', () => {
    const core = withFake();
    const messages: unknown[] = [];
    listen('memberstack-oauth-message', (message) => {
      expectTypeOf(message.origin).toEqualTypeOf<string>();
      messages.push(message);
    });
    core.fire('memberstack-oauth-cancelled', null);
    core.fire('memberstack-oauth-message', {
      data: { tokens: { accessToken: 't' } },
      origin: 'https://members.example.invalid',
    });
    expect(messages).toEqual([
      { data: { tokens: { accessToken: 't' } }, origin: 'https://members.example.invalid' },
    ]);
  });

  it('stops delivering after unlisten, and a second unlisten leaves other handlers alone', () => {
    const core = withFake();
    const beats: string[] = [];
    const first = listen('watch-heartbeat', () => beats.push('first'));
    listen('watch-heartbeat', () => beats.push('second'));
    core.fire('watch-heartbeat', null);
    first();
    first();
    core.fire('watch-heartbeat', null);
    expect(beats).toEqual(['first', 'second', 'second']);
    expect(core.listenerCount('watch-heartbeat')).toBe(1);
  });

  it('drops an event the bridge delivers after unlisten', () => {
    let late: ((payload: unknown) => void) | undefined;
    window.__corvellaCore = {
      invoke: () => Promise.resolve(null),
      // A bridge whose removal only takes effect later, as with a dispatch already queued.
      listen: (_event, handler) => {
        late = handler;
        return () => undefined;
      },
      emit: () => Promise.resolve(),
    };
    const seen: unknown[] = [];
    const unlisten = listen('tray-stop-request', (payload) => seen.push(payload));
    unlisten();
    late?.(null);
    expect(seen).toEqual([]);
  });
});

describe('emit', () => {
  it('sends null for an event without payload and reaches this page too', async () => {
    const core = withFake();
    const heard: unknown[] = [];
    listen('tray-menu-open', (payload) => heard.push(payload));
    await emit('tray-menu-open');
    expect(core.emitted).toEqual([{ event: 'tray-menu-open', payload: null }]);
    expect(heard).toEqual([null]);
  });
});
