import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig, type BuildConfig } from '../platform';
import { installFakeCore, type FakeCore } from '../platform/fake';
import {
  clearStoredMember,
  currentMemberToken,
  forgetMembershipClient,
  getMembershipClient,
  GOOGLE_COULD_NOT_OPEN_MESSAGE,
  GOOGLE_INCOMPLETE_MESSAGE,
  isMembershipConfigured,
  isNoAccountError,
  NO_ACCOUNT_MESSAGE,
  NO_SESSION_TOKEN_MESSAGE,
  NOT_CONFIGURED_MESSAGE,
  sendLoginCode,
  signInWithGoogle,
  signOutMember,
  toSignInError,
  verifyLoginCode,
} from './membership';
import { OAUTH_RESULT_EVENT, TIMED_OUT_MESSAGE } from './oauth-bridge';
import { createDesktop } from '../app/desktop';

// The client library is an outside party: the tests play it, with the operations the page uses.
const library = vi.hoisted(() => {
  const client = {
    sendMemberLoginPasswordlessEmail: vi.fn<(p: { email: string }) => Promise<unknown>>(),
    loginMemberPasswordless:
      vi.fn<(p: { email: string; passwordlessToken: string }) => Promise<unknown>>(),
    getMemberCookie: vi.fn<() => string | undefined>(),
    getCurrentMember: vi.fn<() => Promise<{ data?: unknown } | null>>(),
    loginWithProvider: vi.fn<(p: { provider: string; allowSignup: boolean }) => Promise<unknown>>(),
    logout: vi.fn<() => Promise<unknown>>(),
  };
  return { client, init: vi.fn<(options: unknown) => typeof client>(() => client) };
});

vi.mock('../platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../platform')>()),
  buildConfig: (await import('../test-fixtures')).testBuildConfig(),
}));
vi.mock('@memberstack/dom', () => ({ default: { init: library.init } }));

const { client } = library;
const config = buildConfig as BuildConfig;
const TOKEN = 'tok_member_1';
let core: FakeCore | undefined;

beforeEach(() => {
  forgetMembershipClient();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  for (const fn of Object.values(client)) fn.mockReset();
  library.init.mockClear();
  client.logout.mockResolvedValue({});
  client.sendMemberLoginPasswordlessEmail.mockResolvedValue({ data: {} });
  client.loginMemberPasswordless.mockResolvedValue({ data: {} });
  client.loginWithProvider.mockResolvedValue({ data: {} });
});

afterEach(() => {
  core?.uninstall();
  core = undefined;
  config.memberstackPublicKey = 'pk_0123456789abcdef0123';
  config.buildFlavor = 'test';
  localStorage.clear();
  vi.useRealTimers();
});

describe('the client', () => {
  it.each<[BuildConfig['buildFlavor'], object]>([
    ['release', { publicKey: 'pk_0123456789abcdef0123' }],
    ['demo', { publicKey: 'pk_0123456789abcdef0123', domain: 'https://members.example.invalid' }],
    ['test', { publicKey: 'pk_0123456789abcdef0123', domain: 'https://members.example.invalid' }],
  ])('a %s build starts it with %j, once for all callers', async (flavor, options) => {
    config.buildFlavor = flavor;
    config.memberstackPublicKey = '  pk_0123456789abcdef0123 ';
    const [first, second] = await Promise.all([getMembershipClient(), getMembershipClient()]);
    expect(first).toBe(client);
    expect(second).toBe(client);
    expect(await getMembershipClient()).toBe(client);
    expect(library.init.mock.calls).toEqual([[options]]);
    expect(isMembershipConfigured()).toBe(true);
  });

  it('tries again after a failed start', async () => {
    library.init.mockImplementationOnce(() => {
      throw new Error('load failed');
    });
    await expect(getMembershipClient()).rejects.toThrow('load failed');
    await expect(getMembershipClient()).resolves.toBe(client);
  });

  describe.each(['', '   '])('with the public key %j', (key) => {
    beforeEach(() => {
      config.memberstackPublicKey = key;
    });

    it('is not configured and has no client', async () => {
      expect(isMembershipConfigured()).toBe(false);
      await expect(getMembershipClient()).resolves.toBeNull();
      await expect(currentMemberToken()).resolves.toBeNull();
      await expect(signOutMember()).resolves.toBeUndefined();
      expect(library.init).not.toHaveBeenCalled();
    });

    it.each<[string, () => Promise<unknown>]>([
      ['sendLoginCode', () => sendLoginCode('a@example.invalid')],
      ['verifyLoginCode', () => verifyLoginCode('a@example.invalid', '123456')],
      ['signInWithGoogle in a browser', () => signInWithGoogle()],
    ])('%s fails with the not-configured message', async (_name, run) => {
      await expect(run()).rejects.toThrow(NOT_CONFIGURED_MESSAGE);
    });
  });
});

describe('the current member token', () => {
  it.each<[string, () => void, string | null]>([
    [
      'a member and a token',
      () => {
        client.getCurrentMember.mockResolvedValue({ data: { id: 'mem_1' } });
        client.getMemberCookie.mockReturnValue(TOKEN);
      },
      TOKEN,
    ],
    [
      'nobody signed in',
      () => {
        client.getCurrentMember.mockResolvedValue({ data: null });
        client.getMemberCookie.mockReturnValue(TOKEN);
      },
      null,
    ],
    [
      'an empty token',
      () => {
        client.getCurrentMember.mockResolvedValue({ data: { id: 'mem_1' } });
        client.getMemberCookie.mockReturnValue('');
      },
      null,
    ],
    [
      'a failing service',
      () => {
        client.getCurrentMember.mockRejectedValue({ code: 'network', message: 'offline' });
      },
      null,
    ],
  ])('with %s', async (_case, arrange, expected) => {
    arrange();
    await expect(currentMemberToken()).resolves.toBe(expected);
  });
});

describe('the login code', () => {
  it('is sent to the address given', async () => {
    await sendLoginCode('alice@example.invalid');
    expect(client.sendMemberLoginPasswordlessEmail).toHaveBeenCalledWith({
      email: 'alice@example.invalid',
    });
  });

  it('yields the token the client holds afterwards', async () => {
    client.getMemberCookie.mockReturnValue(TOKEN);
    await expect(verifyLoginCode('alice@example.invalid', '123456')).resolves.toBe(TOKEN);
    expect(client.loginMemberPasswordless).toHaveBeenCalledWith({
      email: 'alice@example.invalid',
      passwordlessToken: '123456',
    });
  });

  it.each([undefined, ''])('fails when the client then holds the token %j', async (token) => {
    client.getMemberCookie.mockReturnValue(token);
    await expect(verifyLoginCode('a@example.invalid', '1234')).rejects.toThrow(
      NO_SESSION_TOKEN_MESSAGE,
    );
  });

  it.each<[string, () => Promise<unknown>, ReturnType<typeof vi.fn>]>([
    ['sending', () => sendLoginCode('a@example.invalid'), client.sendMemberLoginPasswordlessEmail],
    ['verifying', () => verifyLoginCode('a@example.invalid', '1'), client.loginMemberPasswordless],
  ])('passes the service error record on unchanged when %s', async (_case, run, operation) => {
    const record = { code: 'invalid-passwordless-login-code', message: 'Wrong code' };
    operation.mockRejectedValue(record);
    await expect(run()).rejects.toBe(record);
  });
});

describe('Google sign-in without the core', () => {
  it('returns the token as soon as the client holds it, checking every 50 ms', async () => {
    vi.useFakeTimers();
    client.getMemberCookie
      .mockReturnValueOnce(undefined)
      .mockReturnValueOnce('')
      .mockReturnValue(TOKEN);
    const result = signInWithGoogle();
    await vi.advanceTimersByTimeAsync(100);
    await expect(result).resolves.toBe(TOKEN);
    expect(client.loginWithProvider).toHaveBeenCalledWith({
      provider: 'google',
      allowSignup: false,
    });
    expect(client.getMemberCookie).toHaveBeenCalledTimes(3);
  });

  it('gives up after 30 checks', async () => {
    vi.useFakeTimers();
    client.getMemberCookie.mockReturnValue(undefined);
    const result = signInWithGoogle();
    result.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(30 * 50);
    await expect(result).rejects.toThrow(GOOGLE_INCOMPLETE_MESSAGE);
    expect(client.getMemberCookie).toHaveBeenCalledTimes(30);
  });

  it('takes a token that shows up at the 30th check', async () => {
    vi.useFakeTimers();
    client.getMemberCookie.mockReturnValue(undefined);
    const result = signInWithGoogle();
    await vi.advanceTimersByTimeAsync(28 * 50);
    client.getMemberCookie.mockReturnValue(TOKEN);
    await vi.advanceTimersByTimeAsync(50);
    await expect(result).resolves.toBe(TOKEN);
    expect(client.getMemberCookie).toHaveBeenCalledTimes(30);
  });

  const other = new Error('popup blocked');
  it.each<[string, unknown, string | Error]>([
    ['a no-account record', { code: 'member-not-found', message: 'x' }, NO_ACCOUNT_MESSAGE],
    [
      'a no-account record in other letters',
      { code: 'ACCOUNT_NOT_FOUND', message: 'x' },
      NO_ACCOUNT_MESSAGE,
    ],
    [
      'a pattern error',
      new Error('The string did not match the expected pattern.'),
      GOOGLE_COULD_NOT_OPEN_MESSAGE,
    ],
    ['another error', other, other],
    ['another record', { code: 'provider-error', message: 'x' }, NO_ACCOUNT_MESSAGE],
    ['nothing', undefined, NO_ACCOUNT_MESSAGE],
  ])(
    'turns a provider login failing with %s into its message',
    async (_case, failure, expected) => {
      client.loginWithProvider.mockRejectedValue(failure);
      const outcome: unknown = await signInWithGoogle().catch((error: unknown) => error);
      if (expected instanceof Error) expect(outcome).toBe(expected);
      else expect((outcome as Error).message).toBe(expected);
      expect(client.getMemberCookie).not.toHaveBeenCalled();
    },
  );
});

describe('Google sign-in with the core', () => {
  function withCore(open: 'ok' | 'fails' = 'ok') {
    core = installFakeCore().answer(
      'open_oauth_popup',
      open === 'ok' ? { value: null } : { error: 'Could not navigate sign-in window: refused' },
    );
    return core;
  }

  it('starts clean, opens the window and yields the forwarded token', async () => {
    const fake = withCore();
    localStorage.setItem('_ms-mem', '{"id":"old"}');
    localStorage.setItem('_ms-mid', 'old-token');
    localStorage.setItem('unrelated', 'kept');
    const result = signInWithGoogle();
    await vi.waitFor(() => expect(fake.callsOf('open_oauth_popup')).toHaveLength(1));
    expect(localStorage.getItem('_ms-mem')).toBeNull();
    expect(localStorage.getItem('_ms-mid')).toBeNull();
    expect(localStorage.getItem('unrelated')).toBe('kept');
    expect(client.logout).toHaveBeenCalledTimes(1);
    expect(client.loginWithProvider).not.toHaveBeenCalled();
    expect(fake.callsOf('open_oauth_popup')[0]?.url).toMatch(
      /^https:\/\/members\.example\.invalid\/auth-provider\/login\?provider=google&/,
    );
    window.dispatchEvent(new CustomEvent(OAUTH_RESULT_EVENT, { detail: { token: TOKEN } }));
    await expect(result).resolves.toBe(TOKEN);
  });

  it('goes on when the sign-out at the service fails', async () => {
    const fake = withCore();
    client.logout.mockRejectedValue({ code: 'network', message: 'offline' });
    const result = signInWithGoogle();
    await vi.waitFor(() => expect(fake.callsOf('open_oauth_popup')).toHaveLength(1));
    window.dispatchEvent(new CustomEvent(OAUTH_RESULT_EVENT, { detail: { token: TOKEN } }));
    await expect(result).resolves.toBe(TOKEN);
  });

  it('catches a result that arrives while the window is still opening', async () => {
    core = installFakeCore().answer('open_oauth_popup', () => {
      window.dispatchEvent(new CustomEvent(OAUTH_RESULT_EVENT, { detail: { token: TOKEN } }));
      return null;
    });
    await expect(signInWithGoogle()).resolves.toBe(TOKEN);
  });

  it('fails with the core text when the window cannot open, leaving nothing behind', async () => {
    const fake = withCore('fails');
    vi.useFakeTimers();
    await expect(signInWithGoogle()).rejects.toBe('Could not navigate sign-in window: refused');
    expect(vi.getTimerCount()).toBe(0);
    expect(fake.listenerCount('memberstack-oauth-cancelled')).toBe(0);
  });

  it('times out after 120 s without any result', async () => {
    withCore();
    vi.useFakeTimers();
    const result = signInWithGoogle();
    result.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(120_000);
    await expect(result).rejects.toThrow(TIMED_OUT_MESSAGE);
  });

  it('fails when the core reports the window closed', async () => {
    const fake = withCore();
    const result = signInWithGoogle();
    await vi.waitFor(() => expect(fake.callsOf('open_oauth_popup')).toHaveLength(1));
    fake.fire('memberstack-oauth-cancelled', null);
    await expect(result).rejects.toThrow('Sign-in cancelled.');
  });
});

describe('signing out and forgetting the member', () => {
  it('signs out without ever failing', async () => {
    client.logout.mockRejectedValue(new Error('offline'));
    await expect(signOutMember()).resolves.toBeUndefined();
    expect(client.logout).toHaveBeenCalledTimes(1);
  });

  // The engine's clear wipes all of the page's storage, as the real one does.
  it.each<[string, boolean]>([
    ['the engine clears its data', true],
    ['the engine cannot clear its data', false],
  ])(
    'forgets the member on disk and keeps the start-at-login choice when %s',
    async (_, clears) => {
      core = installFakeCore().install();
      const engine = core.useWindow();
      if (!clears) {
        core.answer('window.clearSiteData', () => {
          throw new Error('the network process went away');
        });
      }
      const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const login = vi.fn((enabled?: boolean) => Promise.resolve(enabled ?? false));
      await createDesktop({ startAtLogin: login }).startAtLogin.set(false);
      localStorage.setItem('_ms-mid', TOKEN);
      localStorage.setItem('_ms-mem', '{"id":"mem_1"}');

      await expect(signOutMember()).resolves.toBeUndefined();

      expect(core.callsOf('window.clearSiteData')).toHaveLength(1);
      expect(engine.siteDataClears).toBe(clears ? 1 : 0);
      expect(localStorage.getItem('_ms-mid')).toBeNull();
      expect(localStorage.getItem('_ms-mem')).toBeNull();
      expect(errors.mock.calls.length > 0).toBe(!clears);
      // The user said no to starting at login: the next look at the box must not turn it on.
      login.mockClear();
      await expect(createDesktop({ startAtLogin: login }).startAtLogin.read()).resolves.toBe(false);
      expect(login).not.toHaveBeenCalledWith(true);
    },
  );

  it('asks the engine to clear only after the member keys are gone', async () => {
    core = installFakeCore().install();
    let tokenAtClear: string | null = 'not asked';
    core.answer('window.clearSiteData', () => {
      tokenAtClear = localStorage.getItem('_ms-mid');
      return null;
    });
    localStorage.setItem('_ms-mid', TOKEN);
    await signOutMember();
    expect(tokenAtClear).toBeNull();
  });

  it('clears the stored member even when storage refuses', () => {
    localStorage.setItem('_ms-mid', TOKEN);
    clearStoredMember();
    expect(localStorage.getItem('_ms-mid')).toBeNull();
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(() => clearStoredMember()).not.toThrow();
  });
});

describe('errors as the user sees them', () => {
  it.each<[unknown, boolean]>([
    [{ code: 'member-not-found', message: 'm' }, true],
    [{ code: 'MEMBER_NOT_FOUND', message: 'm' }, true],
    [{ code: 'account_not-FOUND', message: 'm' }, true],
    [Object.assign(new Error('m'), { code: 'account-not-found' }), true],
    [{ code: 'member-not-found' }, false],
    [{ code: 'invalid-credentials', message: 'm' }, false],
    [{ code: 404, message: 'member-not-found' }, false],
    ['member-not-found', false],
    [null, false],
  ])('isNoAccountError(%j) is %s', (error, expected) => {
    expect(isNoAccountError(error)).toBe(expected);
  });

  const own = new Error('Sign-in cancelled.');
  it.each<[string, unknown, string, Error | null]>([
    ['a no-account record', { code: 'member_not_found', message: 'x' }, NO_ACCOUNT_MESSAGE, null],
    ['an Error', own, 'Sign-in cancelled.', own],
    ['a service record', { code: 'x', message: 'Too many attempts' }, 'Too many attempts', null],
    [
      'a text',
      'Could not navigate sign-in window: refused',
      'Could not navigate sign-in window: refused',
      null,
    ],
    ['nothing', undefined, 'undefined', null],
  ])('toSignInError of %s', (_case, error, message, same) => {
    const result = toSignInError(error);
    expect(result).toBeInstanceOf(Error);
    expect(result.message).toBe(message);
    if (same !== null) expect(result).toBe(same);
  });
});
