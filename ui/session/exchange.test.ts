import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, jsonReply, type FakeCore, type FakeHttpAnswer } from '../platform/fake';
import { apiFetch } from './api-fetch';
import { BackendUnreachableError, SessionInvalidatedError } from './errors';
import {
  normalizeExpiry,
  NOT_PROVISIONED_MESSAGE,
  notLiveMessage,
  SessionExchange,
  unexpectedResponseMessage,
} from './exchange';
import type { Session } from './types';
import { testSession } from '../test-fixtures';

const ENDPOINT = 'https://www.example.invalid/api/auth/autodownload-session';
const NOW = Date.UTC(2026, 0, 1);

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
  vi.useRealTimers();
});

function okBody(token: string, extra: Record<string, unknown> = {}) {
  return {
    status: 'ok',
    sftpgo: {
      accessToken: token,
      expiresAt: NOW / 1000 + 3600,
      serverUrl: 'https://eu.storage.example.invalid',
      username: 'alice',
      ...extra,
    },
    member: { id: 'mem_1', email: 'alice@example.invalid' },
  };
}

function setup() {
  core = installFakeCore();
  const http = core.useHttp();
  const saved: Session[] = [];
  const updates: Session[] = [];
  const losses: string[] = [];
  let now = NOW;
  const exchange = new SessionExchange({
    saveSession: (session) => {
      saved.push(session);
      return Promise.resolve();
    },
    now: () => now,
  });
  exchange.setSessionUpdatedHandler((session) => updates.push(session));
  exchange.setSessionInvalidatedHandler((message) => losses.push(message));
  return {
    http,
    exchange,
    saved,
    updates,
    losses,
    setNow: (t: number) => {
      now = t;
    },
  };
}

// The backend's answers in these tests speak of this member.
const live = (expiresAt: number, token = 'old'): Session =>
  testSession({ expiresAt, accessToken: token, username: 'alice', email: 'alice@example.invalid' });

describe('normalizeExpiry', () => {
  it.each<[string, unknown, number]>([
    ['seconds', 1_900_000_000, 1_900_000_000_000],
    ['just below the seconds limit', 9_999_999_999, 9_999_999_999_000],
    ['milliseconds at the limit', 10_000_000_000, 10_000_000_000],
    ['milliseconds', 1_900_000_000_123, 1_900_000_000_123],
    ['an ISO text', '2030-01-01T00:00:00Z', Date.UTC(2030, 0, 1)],
    ['an ISO text with offset', '2030-01-01T02:00:00+02:00', Date.UTC(2030, 0, 1)],
    ['absent', undefined, NOW + 86_400_000],
    ['null', null, NOW + 86_400_000],
    ['unreadable text', 'soon', NOW + 86_400_000],
    ['an empty text', '', NOW + 86_400_000],
  ])('%s', (_case, value, expected) => {
    expect(normalizeExpiry(value, NOW)).toBe(expected);
  });
});

describe('exchangeSession', () => {
  it('posts the token and builds the whole session', async () => {
    const { http, exchange } = setup();
    http.on(`POST ${ENDPOINT}`, jsonReply(200, okBody('tok', { directApiKey: 'key', extra: 1 })));
    expect(await exchange.exchangeSession('ms-token')).toEqual({
      ...live(NOW + 3_600_000, 'tok'),
      directApiKey: 'key',
    });
    expect(http.requests).toEqual([
      {
        requestId: expect.any(String) as string,
        method: 'POST',
        url: ENDPOINT,
        headers: [['Content-Type', 'application/json']],
        body: '{"memberstackToken":"ms-token"}',
      },
    ]);
  });

  it('yields a record without a direct key when the backend sends none', async () => {
    const { http, exchange } = setup();
    http.on(ENDPOINT, jsonReply(200, okBody('tok')));
    expect('directApiKey' in (await exchange.exchangeSession('ms-token'))).toBe(false);
  });

  it.each<[string, number, string, string]>([
    ['404 with HTML', 404, '<html>Not Found</html>', notLiveMessage()],
    ['405 with HTML', 405, '<html>Method Not Allowed</html>', notLiveMessage()],
    ['502 with HTML', 502, '<html>Bad Gateway</html>', unexpectedResponseMessage(502)],
    ['200 with an empty body', 200, '', unexpectedResponseMessage(200)],
    [
      '404 with a JSON message',
      404,
      '{"status":"error","message":"No such member"}',
      'No such member',
    ],
    [
      'ok without member',
      200,
      JSON.stringify({ ...okBody('t'), member: undefined }),
      NOT_PROVISIONED_MESSAGE,
    ],
    [
      'ok without sftpgo',
      200,
      JSON.stringify({ ...okBody('t'), sftpgo: null }),
      NOT_PROVISIONED_MESSAGE,
    ],
    ['not ok, no message', 200, '{"status":"pending"}', NOT_PROVISIONED_MESSAGE],
    ['JSON that is not an object', 200, '"ok"', NOT_PROVISIONED_MESSAGE],
  ])('fails on %s', async (_case, status, body, message) => {
    const { http, exchange } = setup();
    http.on(ENDPOINT, { status, body });
    const failure: unknown = await exchange.exchangeSession('ms-token').catch((e: unknown) => e);
    expect(failure).toMatchObject({ message, status, answered: body.startsWith('{') });
  });

  it('names the service domain and the endpoint in the not-live message', () => {
    expect(notLiveMessage()).toMatch(
      /^Auto-Downloader sign-in is not live on example\.invalid yet\. In Webflow Cloud, deploy the branch that includes \/api\/auth\/autodownload-session/,
    );
  });

  it('passes on a transport failure unchanged', async () => {
    const { http, exchange } = setup();
    http.on(ENDPOINT, { error: 'error sending request for url (https://www.example.invalid/)' });
    await expect(exchange.exchangeSession('ms-token')).rejects.toThrow(
      'error sending request for url (https://www.example.invalid/)',
    );
  });
});

describe('apiFetch', () => {
  it.each(['ftp://www.example.invalid/x', '/api/x', 'www.example.invalid', ' https://x'])(
    'refuses %j before anything is sent',
    async (url) => {
      const { http } = setup();
      await expect(apiFetch(url)).rejects.toThrow(
        /^Invalid API URL\..*CORVELLA_BACKEND_BASE.*"https:\/\/"/,
      );
      expect(http.requests).toEqual([]);
    },
  );

  it('accepts either scheme in any letter case and reads the answer', async () => {
    const { http } = setup();
    http.on(/./, { status: 201, body: '{"a":1}', headers: [['Content-Type', 'application/json']] });
    const response = await apiFetch('HTTPS://www.example.invalid/x');
    expect([response.ok, response.status, response.header('content-type')]).toEqual([
      true,
      201,
      'application/json',
    ]);
    expect(await response.json()).toEqual({ a: 1 });
    await expect(apiFetch('Http://www.example.invalid/x')).resolves.toBeDefined();
  });

  it.each([
    ['one JSON value', '[{"name":"a","size":1}]', true],
    ['a text that is no JSON', 'busy, try later', false],
  ])('asked for JSON, reads %s as it reads it unasked', async (_case, body, parsed) => {
    const { http } = setup();
    http.on(/./, { status: 200, body });
    const asked = await apiFetch('https://www.example.invalid/x', { json: true });
    const plain = await apiFetch('https://www.example.invalid/x');
    expect(http.requests.map((request) => request.json)).toEqual([true, undefined]);
    expect(await asked.text()).toBe(await plain.text());
    if (parsed) {
      expect(await asked.json()).toEqual(await plain.json());
      // One value, handed out as the core parsed it: no second parse at each call.
      expect(await asked.json()).toBe(await asked.json());
    } else {
      await expect(asked.json()).rejects.toThrow(SyntaxError);
    }
  });

  it('cancels the request in the core when aborted', async () => {
    const { http } = setup();
    http.on(/./, () => new Promise(() => undefined));
    const controller = new AbortController();
    const pending = apiFetch('https://www.example.invalid/slow', { signal: controller.signal });
    await vi.waitFor(() => expect(http.requests).toHaveLength(1));
    controller.abort();
    await expect(pending).rejects.toThrow('request cancelled');
  });
});

describe('renewal', () => {
  it.each<[string, number, boolean]>([
    ['61 s left', 61_000, false],
    ['exactly 60 s left', 60_000, true],
    ['already expired', -1, true],
  ])('with %s, exchanges: %s', async (_case, left, exchanges) => {
    const { http, exchange } = setup();
    http.on(ENDPOINT, jsonReply(200, okBody('new')));
    const record = live(NOW + left);
    const fresh = await exchange.freshSession(record);
    expect(fresh === record).toBe(!exchanges);
    await exchange.renewIfDue(record);
    expect(http.requests).toHaveLength(exchanges ? 2 : 0);
    expect(record.accessToken).toBe(exchanges ? 'new' : 'old');
  });

  it('updates the live record in place, saves and announces a copy', async () => {
    const { http, exchange, saved, updates } = setup();
    http.on(ENDPOINT, jsonReply(200, okBody('new')));
    const record = { ...live(NOW), directApiKey: 'stale' };
    expect(await exchange.renewSession(record)).toBe(record);
    expect(record).toEqual(live(NOW + 3_600_000, 'new'));
    expect(saved).toEqual([record]);
    expect(updates).toEqual([record]);
    expect(updates[0]).not.toBe(record);
  });

  it('neither saves nor announces when token and expiry are the same', async () => {
    const { exchange, saved, updates } = setup();
    const record = live(NOW + 100_000);
    await exchange.applySession(record, { ...record, email: 'new@example.invalid' });
    expect(record.email).toBe('new@example.invalid');
    expect(saved).toEqual([]);
    expect(updates).toEqual([]);
  });

  it('uses and announces a renewed session that could not be saved, and tells of the failure', async () => {
    const updates: Session[] = [];
    const failures: unknown[] = [];
    const failing = new SessionExchange({
      saveSession: () => Promise.reject(new Error('Cannot create an item in a locked collection')),
    });
    failing.setSessionUpdatedHandler((s) => updates.push(s));
    failing.setSaveFailedHandler((error) => failures.push(error));
    const record = live(NOW);
    await expect(failing.applySession(record, live(NOW + 1, 'new'))).resolves.toBeUndefined();
    expect(record.accessToken).toBe('new');
    expect(updates.map((s) => s.accessToken)).toEqual(['new']);
    await vi.waitFor(() => expect(failures).toHaveLength(1));
  });

  it('uses a renewed session at once while its save waits, and saves in call order', async () => {
    const saves: string[] = [];
    const told: string[] = [];
    const releases: (() => void)[] = [];
    const exchange = new SessionExchange({
      saveSession: (session) => {
        saves.push(session.accessToken);
        // A keyring waiting on its unlock prompt: the first save answers only when let go.
        return session.accessToken === 'one'
          ? new Promise<void>((resolve) => releases.push(resolve))
          : Promise.resolve();
      },
    });
    exchange.setSessionUpdatedHandler((s) => told.push(s.accessToken));
    const record = live(NOW);
    await exchange.applySession(record, live(NOW + 1, 'one'));
    await exchange.applySession(record, live(NOW + 2, 'two'));
    expect(record.accessToken).toBe('two');
    expect(told).toEqual(['one', 'two']);
    await vi.waitFor(() => expect(releases).toHaveLength(1));
    expect(saves).toEqual(['one']);
    releases[0]?.();
    await vi.waitFor(() => expect(saves).toEqual(['one', 'two']));
  });

  it('drops the saves still waiting once told to forget them, as at a sign-out', async () => {
    const saves: string[] = [];
    const releases: (() => void)[] = [];
    const exchange = new SessionExchange({
      saveSession: (session) => {
        saves.push(session.accessToken);
        return new Promise<void>((resolve) => releases.push(resolve));
      },
    });
    const record = live(NOW);
    await exchange.applySession(record, live(NOW + 1, 'one'));
    await exchange.applySession(record, live(NOW + 2, 'two'));
    await vi.waitFor(() => expect(releases).toHaveLength(1));
    exchange.forgetPendingSaves();
    releases[0]?.();
    await exchange.applySession(record, live(NOW + 3, 'three'));
    await vi.waitFor(() => expect(saves).toEqual(['one', 'three']));
  });

  it('goes on saving after a failed save', async () => {
    const saves: string[] = [];
    const failures: unknown[] = [];
    const exchange = new SessionExchange({
      saveSession: (session) => {
        saves.push(session.accessToken);
        return saves.length === 1 ? Promise.reject(new Error('locked')) : Promise.resolve();
      },
    });
    exchange.setSaveFailedHandler((error) => failures.push(error));
    const record = live(NOW);
    await exchange.applySession(record, live(NOW + 1, 'one'));
    await exchange.applySession(record, live(NOW + 2, 'two'));
    await vi.waitFor(() => expect(saves).toEqual(['one', 'two']));
    expect(failures).toHaveLength(1);
    expect(record.accessToken).toBe('two');
  });
});

describe('invalidation', () => {
  it('announces two failing renewals once, and again after the mark is cleared', async () => {
    const { http, exchange, losses } = setup();
    http.on(ENDPOINT, jsonReply(401, { status: 'error', message: 'Expired' }));
    for (let i = 0; i < 2; i += 1) {
      const error: unknown = await exchange.renewSession(live(NOW)).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(SessionInvalidatedError);
      expect(error).toMatchObject({
        name: 'SessionInvalidatedError',
        message: 'We lost connection, please log back in',
      });
    }
    expect(losses).toEqual(['We lost connection, please log back in']);
    exchange.clearInvalidatedMark();
    await expect(exchange.forceExchange(live(NOW))).rejects.toBeInstanceOf(SessionInvalidatedError);
    expect(losses).toHaveLength(2);
  });

  it('clears the mark on a successful forced exchange, but not on a plain exchange', async () => {
    const { http, exchange } = setup();
    http.once(ENDPOINT, jsonReply(403, { status: 'error' }));
    http.on(ENDPOINT, jsonReply(200, okBody('new')));
    await expect(exchange.forceExchange(live(NOW))).rejects.toThrow();
    expect(exchange.invalidated).toBe(true);
    await exchange.exchangeSession('ms-token');
    expect(exchange.invalidated).toBe(true);
    await exchange.forceExchange(live(NOW));
    expect(exchange.invalidated).toBe(false);
  });

  it('drops an announcement when no handler is registered', async () => {
    const { http, exchange } = setup();
    exchange.setSessionInvalidatedHandler(null);
    http.on(ENDPOINT, jsonReply(401, { status: 'error' }));
    await expect(exchange.renewIfDue(live(NOW))).rejects.toBeInstanceOf(SessionInvalidatedError);
    expect(exchange.invalidated).toBe(true);
  });
});

describe('a backend out of reach', () => {
  it.each<[string, FakeHttpAnswer]>([
    ['no answer', { error: 'error sending request for url (https://x/): Could not resolve host' }],
    ['a server error page', { status: 502, body: 'Bad Gateway' }],
    ['a server error answer', jsonReply(503, { status: 'error', message: 'Down for maintenance' })],
  ])('keeps the session after %s and says so once', async (_case, reply) => {
    const { http, exchange, losses, saved } = setup();
    const told: boolean[] = [];
    exchange.setReachabilityHandler((reachable) => told.push(reachable));
    http.once(ENDPOINT, reply).once(ENDPOINT, reply);
    const record = live(NOW);
    for (let i = 0; i < 2; i += 1) {
      await expect(exchange.renewSession(record)).rejects.toBeInstanceOf(BackendUnreachableError);
    }
    expect([losses, saved, told, exchange.invalidated]).toEqual([[], [], [false], false]);
    expect(record.accessToken).toBe('old');

    http.on(ENDPOINT, jsonReply(200, okBody('new')));
    await exchange.renewSession(record);
    expect([record.accessToken, told, exchange.unreachable]).toEqual(['new', [false, true], false]);
  });

  it('still ends the session on a refusal that follows', async () => {
    const { http, exchange, losses } = setup();
    http.once(ENDPOINT, { error: 'error sending request: Connection refused' });
    http.on(ENDPOINT, jsonReply(401, { status: 'error', message: 'Expired' }));
    await expect(exchange.forceExchange(live(NOW))).rejects.toBeInstanceOf(BackendUnreachableError);
    await expect(exchange.forceExchange(live(NOW))).rejects.toBeInstanceOf(SessionInvalidatedError);
    expect(losses).toEqual(['We lost connection, please log back in']);
  });
});
