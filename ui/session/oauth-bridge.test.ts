import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig, type BuildConfig } from '../platform';
import { installFakeCore, type FakeCore } from '../platform/fake';
import {
  buildMemberstackGoogleLoginUrl,
  CANCELLED_MESSAGE,
  installOAuthBridge,
  isOAuthPopupUrl,
  markOAuthSessionComplete,
  normalizeOAuthPopupUrl,
  OAUTH_CANCELLED_EVENT,
  OAUTH_ERROR_EVENT,
  OAUTH_POPUP_ERROR_EVENT,
  OAUTH_RESULT_EVENT,
  openGoogleOAuthPopup,
  prepareOAuthSession,
  TIMED_OUT_MESSAGE,
  uninstallOAuthBridge,
  waitForOAuthResult,
  type OAuthPopupHandle,
} from './oauth-bridge';

vi.mock('../platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../platform')>()),
  buildConfig: (await import('../test-fixtures')).testBuildConfig({
    memberstackPublicKey: ' pk_0123456789abcdef0123 ',
  }),
}));
const config = buildConfig as BuildConfig;

const KEY = 'pk_0123456789abcdef0123';
const LOGIN_URL =
  'https://members.example.invalid/auth-provider/login?provider=google&appId=' +
  `&publicKey=${KEY}&origin=www.example.invalid&allowSignup=false`;

// eslint-disable-next-line @typescript-eslint/unbound-method -- only put back, never called
const pageOpen = window.open;
let core: FakeCore | undefined;
let log: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  uninstallOAuthBridge();
  window.open = pageOpen;
  core?.uninstall();
  core = undefined;
  config.memberstackPublicKey = ` ${KEY} `;
  vi.useRealTimers();
});

function raise(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

describe('the provider-login address', () => {
  it('names the provider, the trimmed key and our web site, in this order', () => {
    expect(buildMemberstackGoogleLoginUrl()).toBe(LOGIN_URL);
  });

  it.each(['', '   '])('fails without a public key (%j)', (key) => {
    config.memberstackPublicKey = key;
    expect(() => buildMemberstackGoogleLoginUrl()).toThrow('Memberstack is not configured');
  });

  it('is what openGoogleOAuthPopup asks the core to show, logged first', async () => {
    core = installFakeCore().answer('open_oauth_popup', { value: null });
    await openGoogleOAuthPopup();
    expect(core.callsOf('open_oauth_popup')).toEqual([{ url: LOGIN_URL }]);
    expect(log).toHaveBeenCalledWith('[oauth] opening sign-in window:', LOGIN_URL);
  });

  it('passes the core failure on as its bare text', async () => {
    core = installFakeCore().answer('open_oauth_popup', {
      error: 'Sign-in window is not ready. Quit and reopen the app.',
    });
    await expect(openGoogleOAuthPopup()).rejects.toBe(
      'Sign-in window is not ready. Quit and reopen the app.',
    );
  });
});

describe('address normalisation', () => {
  it.each([
    ['', ''],
    ['   ', ''],
    ['//accounts.google.com/o/oauth2', 'https://accounts.google.com/o/oauth2'],
    ['accounts.google.com/signin', 'https://accounts.google.com/signin'],
    ['///accounts.google.com/signin', 'https://accounts.google.com/signin'],
    ['HTTPS://Accounts.Google.com/x', 'https://accounts.google.com/x'],
    ['http://accounts.google.com/x', 'http://accounts.google.com/x'],
    [
      'https://members.example.invalid/auth-provider/login?origin=evil.example&provider=google',
      'https://members.example.invalid/auth-provider/login?origin=www.example.invalid&provider=google',
    ],
    [
      '  //members.example.invalid/auth-provider/signup  ',
      'https://members.example.invalid/auth-provider/signup?origin=www.example.invalid',
    ],
    // Only a path segment "auth-provider/" counts; this one keeps its query.
    [
      'https://members.example.invalid/auth-provider?origin=elsewhere',
      'https://members.example.invalid/auth-provider?origin=elsewhere',
    ],
    ['https://exa mple.com/', 'https://exa mple.com/'],
  ])('%j becomes %j', (given, expected) => {
    expect(normalizeOAuthPopupUrl(given)).toBe(expected);
  });
});

describe('which addresses belong in the sign-in window', () => {
  it.each([
    ['https://members.example.invalid/anything', true],
    ['https://deep.members.example.invalid/', true],
    ['https://client.memberstack.com/', true],
    ['https://x.memberstack.io/', true],
    ['https://accounts.google.com/o/oauth2/v2/auth', true],
    ['https://www.google.com/recaptcha', true],
    ['https://Example.org/AUTH-PROVIDER', true],
    ['https://example.org/?via=MemberStack', true],
    ['https://ACCOUNTS.GOOGLE.de/', true],
    ['//members.example.invalid/x', true],
    ['https://google.com.example.org/', false],
    ['https://notgoogle.com/', false],
    ['https://members.example.invalid.example.org/', false],
    ['https://www.example.invalid/profile', false],
    ['mailto:someone@example.org', false],
    ['https://exa mple.com/', false],
  ])('%s → %s', (address, expected) => {
    expect(isOAuthPopupUrl(address)).toBe(expected);
  });
});

describe('waiting for the sign-in result', () => {
  function waitWithCore(limit?: number) {
    core = installFakeCore();
    vi.useFakeTimers();
    const result = waitForOAuthResult(limit);
    result.catch(() => undefined);
    return result;
  }

  function expectCleanedUp(): void {
    expect(vi.getTimerCount()).toBe(0);
    expect(core?.listenerCount('memberstack-oauth-cancelled')).toBe(0);
  }

  it('times out after 120 s, not before, and cleans up', async () => {
    const result = waitWithCore();
    await vi.advanceTimersByTimeAsync(119_999);
    raise(OAUTH_RESULT_EVENT, { token: '' });
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).rejects.toThrow(TIMED_OUT_MESSAGE);
    expectCleanedUp();
  });

  it('honours a shorter time limit', async () => {
    const result = waitWithCore(5_000);
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(result).rejects.toThrow(TIMED_OUT_MESSAGE);
  });

  it.each([
    ['an empty token', { token: '' }],
    ['no token', {}],
    ['a token that is not text', { token: 42 }],
    ['no detail', undefined],
  ])('goes on waiting after a result with %s', async (_case, detail) => {
    const result = waitWithCore();
    raise(OAUTH_RESULT_EVENT, detail);
    raise(OAUTH_RESULT_EVENT, { token: 'tok_1' });
    await expect(result).resolves.toBe('tok_1');
    expectCleanedUp();
  });

  it('settles once: later events change nothing', async () => {
    const result = waitWithCore();
    raise(OAUTH_RESULT_EVENT, { token: 'first' });
    raise(OAUTH_RESULT_EVENT, { token: 'second' });
    raise(OAUTH_ERROR_EVENT, { error: new Error('late') });
    await vi.advanceTimersByTimeAsync(200_000);
    await expect(result).resolves.toBe('first');
  });

  it.each<[string, unknown, string]>([
    ['an Error', new Error('No account found.'), 'No account found.'],
    ['a text', 'bad state', 'bad state'],
    ['a record', { code: 'x', message: 'from the service' }, 'from the service'],
  ])('fails with the error of an error event carrying %s', async (_case, error, message) => {
    const result = waitWithCore();
    raise(OAUTH_ERROR_EVENT, { error: null });
    raise(OAUTH_ERROR_EVENT, { error });
    const failure: unknown = await result.catch((reason: unknown) => reason);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
    if (error instanceof Error) expect(failure).toBe(error);
    expectCleanedUp();
  });

  it('turns the core cancellation into the page event and fails with "Sign-in cancelled."', async () => {
    const result = waitWithCore();
    const seen = vi.fn();
    window.addEventListener(OAUTH_CANCELLED_EVENT, seen);
    expect(core?.fire('memberstack-oauth-cancelled', null)).toBe(1);
    await expect(result).rejects.toThrow(CANCELLED_MESSAGE);
    expect(seen).toHaveBeenCalledTimes(1);
    window.removeEventListener(OAUTH_CANCELLED_EVENT, seen);
    expectCleanedUp();
    expect(core?.fire('memberstack-oauth-cancelled', null)).toBe(0);
  });

  it('ends when its signal is aborted, with everything removed', async () => {
    core = installFakeCore();
    vi.useFakeTimers();
    const ending = new AbortController();
    const result = waitForOAuthResult(undefined, ending.signal);
    ending.abort(new Error('gave up'));
    await expect(result).rejects.toThrow('gave up');
    expectCleanedUp();
  });

  it('waits without the core too, on the page events alone', async () => {
    vi.useFakeTimers();
    const result = waitForOAuthResult();
    raise(OAUTH_CANCELLED_EVENT);
    await expect(result).rejects.toThrow(CANCELLED_MESSAGE);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('the window-opening bridge', () => {
  let original: ReturnType<typeof vi.fn>;
  let errors: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    original = vi.fn(() => null);
    window.open = original as unknown as typeof window.open;
    errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  function install(answer: 'ok' | 'fails' = 'ok'): FakeCore {
    core = installFakeCore()
      .answer('open_oauth_popup', answer === 'ok' ? { value: null } : { error: 'no window' })
      .answer('hide_oauth_popup', { value: null })
      .answer('focus_oauth_popup', { error: 'Sign-in window is not ready.' });
    installOAuthBridge();
    return core;
  }

  function openPopup(url: string): OAuthPopupHandle {
    return window.open(url, 'login', 'width=600') as unknown as OAuthPopupHandle;
  }

  it('does nothing without the core', () => {
    installOAuthBridge();
    // eslint-disable-next-line @typescript-eslint/unbound-method -- compared, never called
    expect(window.open).toBe(original);
  });

  it.each([
    ['https://www.example.invalid/profile', 'x', 'noopener'],
    ['', '_blank', undefined],
    [undefined, undefined, undefined],
  ])('hands %j to the page’s own facility unchanged', (url, target, features) => {
    const fake = install();
    window.open(url, target, features);
    expect(original).toHaveBeenCalledWith(url, target, features);
    expect(fake.callsOf('open_oauth_popup')).toEqual([]);
  });

  it('opens a sign-in address in the sign-in window and returns a handle at once', async () => {
    const fake = install();
    const handle = openPopup('//members.example.invalid/auth-provider/login?origin=x');
    const url = 'https://members.example.invalid/auth-provider/login?origin=www.example.invalid';
    expect(original).not.toHaveBeenCalled();
    expect(handle.closed).toBe(false);
    expect(handle.location.href).toBe(url);
    expect(log).toHaveBeenCalledWith('[oauth] opening sign-in window:', url);
    await Promise.resolve();
    expect(fake.callsOf('open_oauth_popup')).toEqual([{ url }]);
    expect(() => handle.postMessage({ any: 'thing' }, '*')).not.toThrow();
  });

  it('installs once: a second call does not wrap the facility again', async () => {
    const fake = install();
    installOAuthBridge();
    openPopup('https://accounts.google.com/');
    await Promise.resolve();
    expect(fake.callsOf('open_oauth_popup')).toHaveLength(1);
  });

  it('reports a window the core could not open with the plain sentence', async () => {
    install('fails');
    const popupErrors: unknown[] = [];
    const onError = (event: Event) => popupErrors.push((event as CustomEvent).detail);
    window.addEventListener(OAUTH_POPUP_ERROR_EVENT, onError);
    const handle = openPopup('https://accounts.google.com/');
    expect(handle.closed).toBe(false);
    await vi.waitFor(() => expect(popupErrors).toHaveLength(1));
    window.removeEventListener(OAUTH_POPUP_ERROR_EVENT, onError);
    expect(popupErrors).toEqual([{ message: 'Could not open sign-in window' }]);
    expect(handle.closed).toBe(true);
    expect(errors).toHaveBeenCalledWith('[oauth]', 'Could not open sign-in window', 'no window');
  });

  it('close hides the window and counts it closed; focus failures are only logged', async () => {
    const fake = install();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const handle = openPopup('https://accounts.google.com/');
    handle.focus();
    await vi.waitFor(() => expect(warn).toHaveBeenCalled());
    expect(warn).toHaveBeenCalledWith(
      '[oauth]',
      'Could not focus sign-in window',
      'Sign-in window is not ready.',
    );
    expect(handle.closed).toBe(false);
    handle.close();
    expect(handle.closed).toBe(true);
    await Promise.resolve();
    expect(fake.callsOf('hide_oauth_popup')).toEqual([{}]);
  });

  it.each([
    ['prepareOAuthSession', prepareOAuthSession],
    ['markOAuthSessionComplete', markOAuthSessionComplete],
  ])('%s counts the window closed', (_name, clear) => {
    install();
    const handle = openPopup('https://accounts.google.com/');
    clear();
    expect(handle.closed).toBe(true);
  });
});
