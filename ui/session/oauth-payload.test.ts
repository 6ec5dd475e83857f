import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import { NO_ACCOUNT_MESSAGE } from './membership';
import {
  installOAuthBridge,
  OAUTH_ERROR_EVENT,
  OAUTH_RESULT_EVENT,
  uninstallOAuthBridge,
  waitForOAuthResult,
  type OAuthPopupHandle,
} from './oauth-bridge';
import {
  applyOAuthPayload,
  INVALID_RESPONSE_MESSAGE,
  installOAuthHandOver,
  maskedPreview,
  MISSING_MEMBER_OR_TOKEN_MESSAGE,
  normalizeOAuthPayload,
} from './oauth-payload';

// A token shaped like the membership service's: two base64url parts joined by a dot.
const TOKEN = 'eyJzdWIiOiJtZW1fMSJ9.c2lnbmF0dXJlLW9mLXRoZS10b2tlbg';
const MEMBER = { id: 'mem_1', auth: { email: 'alice@example.invalid' } };
const TOKENS = { accessToken: TOKEN, expires: 1_900_000_000_000 };
const API_ORIGIN = 'https://members.example.invalid';

let core: FakeCore | undefined;
let errors: MockInstance<typeof console.error>;

beforeEach(() => {
  localStorage.clear();
  errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  uninstallOAuthBridge();
  core?.uninstall();
  core = undefined;
  localStorage.clear();
});

describe('payload shapes', () => {
  it.each<[string, unknown, unknown]>([
    [
      'data holding member and tokens: unchanged',
      { data: { member: MEMBER, tokens: TOKENS }, type: 'x' },
      { data: { member: MEMBER, tokens: TOKENS }, type: 'x' },
    ],
    [
      'data holding only tokens: unchanged',
      { data: { tokens: TOKENS } },
      { data: { tokens: TOKENS } },
    ],
    [
      'member and tokens at top level: wrapped into data',
      { member: MEMBER, tokens: TOKENS, extra: 1 },
      { data: { member: MEMBER, tokens: TOKENS } },
    ],
    [
      'nested data: unwrapped, the outer error first',
      { data: { data: { member: MEMBER }, error: 'inner' }, error: 'outer' },
      { data: { member: MEMBER }, error: 'outer' },
    ],
    [
      'nested data: the inner error when the outer is absent',
      { data: { data: { member: MEMBER }, error: { code: 'x', message: 'inner' } } },
      { data: { member: MEMBER }, error: { code: 'x', message: 'inner' } },
    ],
    [
      'data without member, tokens or data, but both at top level: wrapped',
      { data: { other: 1 }, member: MEMBER, tokens: TOKENS },
      { data: { member: MEMBER, tokens: TOKENS } },
    ],
    ['any other object: unchanged', { hello: 'world' }, { hello: 'world' }],
    ['only member at top level: unchanged', { member: MEMBER }, { member: MEMBER }],
    ['an error alone: unchanged', { error: 'access_denied' }, { error: 'access_denied' }],
  ])('%s', (_case, payload, normal) => {
    expect(normalizeOAuthPayload(payload)).toEqual(normal);
  });

  it.each([null, undefined, 'text', 42, true, [1, 2]])('%j is not parseable', (payload) => {
    expect(normalizeOAuthPayload(payload)).toBeNull();
  });
});

describe('applying a forwarded result', () => {
  it.each<[string, unknown]>([
    ['inside data', { data: { member: MEMBER, tokens: TOKENS } }],
    ['at top level', { member: MEMBER, tokens: TOKENS }],
    ['nested twice', { data: { data: { member: MEMBER, tokens: TOKENS } } }],
  ])(
    'stores the member and token %s and re-announces the result from the API origin',
    (_case, payload) => {
      const messages: MessageEvent[] = [];
      const onMessage = (event: MessageEvent) => messages.push(event);
      window.addEventListener('message', onMessage);
      expect(applyOAuthPayload(payload)).toBe(TOKEN);
      window.removeEventListener('message', onMessage);

      expect(localStorage.getItem('_ms-mid')).toBe(TOKEN);
      expect(JSON.parse(localStorage.getItem('_ms-mem') ?? 'null')).toEqual(MEMBER);
      expect(messages).toHaveLength(1);
      expect(messages[0]?.origin).toBe(API_ORIGIN);
      expect(messages[0]?.data).toEqual(normalizeOAuthPayload(payload));
    },
  );

  function failureOf(payload: unknown): unknown {
    try {
      applyOAuthPayload(payload);
    } catch (error) {
      return error;
    }
    throw new Error('applyOAuthPayload succeeded');
  }

  it.each<[string, unknown, unknown]>([
    [
      'a text error even with a token',
      { data: { member: MEMBER, tokens: TOKENS }, error: 'denied' },
      'denied',
    ],
    [
      'an error record',
      { data: { data: {} }, error: { code: 'member-not-found', message: 'm' } },
      { code: 'member-not-found', message: 'm' },
    ],
  ])('passes on %s unchanged and stores nothing', (_case, payload, error) => {
    expect(failureOf(payload)).toEqual(error);
    expect(localStorage.length).toBe(0);
  });

  it.each<[string, unknown, string]>([
    [
      'an empty token',
      { data: { member: MEMBER, tokens: { accessToken: '' } } },
      MISSING_MEMBER_OR_TOKEN_MESSAGE,
    ],
    [
      'an empty error and no token',
      { data: { member: MEMBER }, error: '' },
      MISSING_MEMBER_OR_TOKEN_MESSAGE,
    ],
    [
      'a token that is not text',
      { data: { member: MEMBER, tokens: { accessToken: 7 } } },
      MISSING_MEMBER_OR_TOKEN_MESSAGE,
    ],
    ['a null member', { data: { member: null, tokens: TOKENS } }, MISSING_MEMBER_OR_TOKEN_MESSAGE],
    ['no member', { data: { tokens: TOKENS } }, MISSING_MEMBER_OR_TOKEN_MESSAGE],
    ['an unknown object', { hello: 'world' }, MISSING_MEMBER_OR_TOKEN_MESSAGE],
    ['a text', 'garbage', INVALID_RESPONSE_MESSAGE],
    ['nothing', undefined, INVALID_RESPONSE_MESSAGE],
  ])('fails on %s and stores nothing', (_case, payload, message) => {
    const failure = failureOf(payload);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
    expect(localStorage.length).toBe(0);
  });

  it('fails with the storage error when local storage refuses the write', () => {
    const full = new DOMException('quota', 'QuotaExceededError');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw full;
    });
    expect(() => applyOAuthPayload({ data: { member: MEMBER, tokens: TOKENS } })).toThrow(full);
  });

  it('logs an unparseable payload without the token in it', () => {
    const payload = `{"tokens":{"accessToken":"${TOKEN}"}`;
    expect(() => applyOAuthPayload(payload)).toThrow(INVALID_RESPONSE_MESSAGE);
    expect(errors).toHaveBeenCalledTimes(1);
    const line = errors.mock.calls[0]?.join(' ') ?? '';
    expect(line).toMatch(/^\[oauth\] unparseable payload: /);
    expect(line).not.toContain(TOKEN.slice(0, 16));
    expect(line).toContain('accessToken');
  });
});

describe('masked log previews', () => {
  it.each<[unknown, string]>([
    [`token=${TOKEN}`, `token=${'*'.repeat(TOKEN.length)}`],
    ['short words stay', 'short words stay'],
    [42, '42'],
    [undefined, 'undefined'],
    [['abcdefghijklmnopqrstuvwxyz'], `["${'*'.repeat(26)}"]`],
  ])('%j → %j', (value, preview) => {
    expect(maskedPreview(value)).toBe(preview);
  });
});

describe('the hand-over of a forwarded result', () => {
  function setup() {
    core = installFakeCore()
      .answer('open_oauth_popup', { value: null })
      .answer('hide_oauth_popup', { value: null });
    installOAuthBridge();
    const stop = installOAuthHandOver();
    const results: unknown[] = [];
    const failures: unknown[] = [];
    const onResult = (event: Event) => results.push((event as CustomEvent).detail);
    const onError = (event: Event) => failures.push((event as CustomEvent).detail);
    window.addEventListener(OAUTH_RESULT_EVENT, onResult);
    window.addEventListener(OAUTH_ERROR_EVENT, onError);
    const done = () => {
      window.removeEventListener(OAUTH_RESULT_EVENT, onResult);
      window.removeEventListener(OAUTH_ERROR_EVENT, onError);
      stop();
    };
    return { core, results, failures, done };
  }

  it('ends a waiting sign-in with the token and counts the window closed', async () => {
    const { core: fake, results, done } = setup();
    const popup = window.open('https://accounts.google.com/') as unknown as OAuthPopupHandle;
    const waiting = waitForOAuthResult();
    fake.fire('memberstack-oauth-message', {
      data: { data: { member: MEMBER, tokens: TOKENS } },
      origin: API_ORIGIN,
    });
    await expect(waiting).resolves.toBe(TOKEN);
    expect(results).toEqual([{ token: TOKEN }]);
    expect(popup.closed).toBe(true);
    done();
  });

  it.each<[string, unknown, string]>([
    ['no account', { error: { code: 'Member_Not_Found', message: 'm' } }, NO_ACCOUNT_MESSAGE],
    ['a service error', { data: { data: {} }, error: { code: 'x', message: 'Denied' } }, 'Denied'],
    ['not an object', 'nonsense', INVALID_RESPONSE_MESSAGE],
    [
      'an empty token',
      { data: { member: MEMBER, tokens: { accessToken: '' } } },
      MISSING_MEMBER_OR_TOKEN_MESSAGE,
    ],
  ])(
    'fails a waiting sign-in on %s, with the error in user-facing form',
    async (_case, data, message) => {
      const { core: fake, results, failures, done } = setup();
      const waiting = waitForOAuthResult();
      fake.fire('memberstack-oauth-message', { data, origin: API_ORIGIN });
      await expect(waiting).rejects.toThrow(message);
      expect(results).toEqual([]);
      expect(failures).toHaveLength(1);
      expect((failures[0] as { error: Error }).error).toBeInstanceOf(Error);
      expect(errors).toHaveBeenCalledWith(
        '[oauth] could not apply Memberstack session:',
        expect.anything(),
      );
      done();
    },
  );

  it('drops a result that comes after the wait ended and hides the window', async () => {
    const { core: fake, results, failures, done } = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const waiting = waitForOAuthResult(10);
    await expect(waiting).rejects.toThrow('Google sign-in timed out. Try again.');
    fake.fire('memberstack-oauth-message', {
      data: { data: { member: MEMBER, tokens: TOKENS } },
      origin: API_ORIGIN,
    });
    expect([results, failures]).toEqual([[], []]);
    expect(localStorage.length).toBe(0);
    expect(fake.callsOf('hide_oauth_popup')).toHaveLength(1);
    done();
  });

  it('stops handing over once unsubscribed', () => {
    const { core: fake, done } = setup();
    done();
    expect(fake.listenerCount('memberstack-oauth-message')).toBe(0);
  });
});
