import { afterEach, describe, expect, it } from 'vitest';
import { installFakeCore, jsonReply, type FakeCore, type FakeHttp } from '../platform/fake';
import {
  BackendUnreachableError,
  SessionExchange,
  SessionInvalidatedError,
  type Session,
} from '../session';
import { ListingError, StorageClient } from './client';
import { testSession } from '../test-fixtures';

const BASE = 'https://www.example.invalid';
const PROXY = `${BASE}/api/sftpgo-user`;
const ENDPOINT = `${BASE}/api/auth/autodownload-session`;
const SERVER = 'https://eu.storage.example.invalid/';

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
});

function exchangeReply(token: string, directApiKey?: string) {
  return jsonReply(200, {
    status: 'ok',
    sftpgo: {
      accessToken: token,
      expiresAt: Date.now() + 3_600_000,
      serverUrl: SERVER,
      username: 'alice',
      ...(directApiKey === undefined ? {} : { directApiKey }),
    },
    member: { id: 'mem_1', email: 'alice@example.invalid' },
  });
}

function setupLive(): Session {
  return testSession({ serverUrl: SERVER, expiresAt: Date.now() + 3_600_000 });
}

function setup(session: Partial<Session> = {}) {
  core = installFakeCore();
  const http: FakeHttp = core.useHttp();
  const saved: Session[] = [];
  const losses: string[] = [];
  const exchange = new SessionExchange({
    saveSession: (s) => {
      saved.push(s);
      return Promise.resolve();
    },
  });
  exchange.setSessionInvalidatedHandler((message) => losses.push(message));
  const live: Session = { ...setupLive(), ...session };
  return { http, exchange, saved, losses, live, client: new StorageClient(exchange) };
}

const auth = (request: { headers: [string, string][] }) =>
  request.headers.find(([name]) => name === 'Authorization')?.[1];

describe('listFolder', () => {
  it.each([
    ['', 'dirs?path=%2FStorage', '/Storage/a.txt'],
    ['/', 'dirs?path=%2F', '/a.txt'],
    ['/Storage/A B', 'dirs?path=%2FStorage%2FA%20B', '/Storage/A B/a.txt'],
    ['/Storage/x/', 'dirs?path=%2FStorage%2Fx%2F', '/Storage/x//a.txt'],
  ])('lists %j with the session headers and adds paths', async (folder, query, path) => {
    const { http, client, live } = setup();
    http.on(`GET ${PROXY}/${query}`, jsonReply(200, [{ name: 'a.txt', size: 3, mode: 420, x: 1 }]));
    expect(await client.listFolder(live, folder)).toEqual([
      { name: 'a.txt', size: 3, mode: 420, x: 1, path },
    ]);
    expect(http.requests[0]?.headers).toEqual([
      ['Authorization', 'Bearer tok'],
      ['X-Server-Url', SERVER],
    ]);
  });

  it('lists entries whose name is no text, each with a path that labels it', async () => {
    const { http, client, live } = setup();
    http.on(
      PROXY,
      jsonReply(200, [
        { name: { toString: 1, valueOf: 1 }, size: 3 },
        { name: 42, size: 3 },
        { size: 3 },
        { name: 'a\u202eb', size: 3 },
      ]),
    );
    const listed = await client.listFolder(live, '/Storage');
    expect(listed.map((entry) => entry.path)).toEqual([
      '/Storage/{"toString":1,"valueOf":1}',
      '/Storage/42',
      '/Storage/undefined',
      '/Storage/a\u202eb',
    ]);
  });

  it('gives the listing failure for a 500 and leaves the session alone', async () => {
    const { http, client, live, saved } = setup();
    http.on(PROXY, { status: 500, body: 'boom' });
    const failure: unknown = await client
      .listFolder(live, '/Storage')
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ListingError);
    expect(failure).toMatchObject({ message: 'Failed to list folder (500)', status: 500 });
    expect(http.requests).toHaveLength(1);
    expect(saved).toEqual([]);
  });

  // The core hands a listing over parsed when it is one JSON value, and as text when it is not
  // (a byte order mark, a number too large, a lone surrogate), which the page then parses itself.
  it.each([
    ['parsed by the core', { json: [{ name: 'a.txt', size: 3 }] }],
    ['as text', { body: '[{"name":"a.txt","size":3}]' }],
  ])('asks for the listing as JSON and reads it %s', async (_case, answer) => {
    core = installFakeCore();
    const requests: unknown[] = [];
    core.answer('http.fetch', (request) => {
      requests.push(request.json);
      return {
        status: 200,
        statusText: 'OK',
        url: request.url,
        headers: [],
        digest: 'd',
        ...answer,
      };
    });
    const client = new StorageClient(new SessionExchange({ saveSession: () => Promise.resolve() }));
    expect(await client.listFolder(setupLive(), '/Storage')).toEqual([
      { name: 'a.txt', size: 3, path: '/Storage/a.txt' },
    ]);
    expect(requests).toEqual([true]);
  });

  it.each([
    ['an object', '{"error":"x"}', 'The folder listing is not a list'],
    ['broken JSON', '[{', 'JSON'],
  ])('fails on a body that is %s', async (_case, body, message) => {
    const { http, client, live } = setup();
    http.on(PROXY, { status: 200, body });
    await expect(client.listFolder(live, '/Storage')).rejects.toThrow(message);
  });
});

describe('storageRequest', () => {
  it('renews a session that is due before sending, with the new token', async () => {
    const { http, client, live, saved } = setup({ expiresAt: Date.now() + 30_000 });
    http.on(ENDPOINT, exchangeReply('renewed'));
    http.on(PROXY, jsonReply(200, []));
    await client.listFolder(live, '/Storage');
    expect(http.requests.map((r) => r.url)).toEqual([ENDPOINT, `${PROXY}/dirs?path=%2FStorage`]);
    expect(auth(http.requests[1] ?? { headers: [] })).toBe('Bearer renewed');
    expect(live.accessToken).toBe('renewed');
    expect(saved).toHaveLength(1);
  });

  it('renews after a 401 and sends the request once more with the new token', async () => {
    const { http, client, live, losses } = setup();
    http.once(PROXY, { status: 401 });
    http.on(PROXY, jsonReply(200, [{ name: 'b', size: 1 }]));
    http.on(ENDPOINT, exchangeReply('renewed'));
    expect(await client.listFolder(live, '/Storage')).toHaveLength(1);
    expect(
      http.requests.map((r) => [r.url.startsWith(PROXY) ? 'proxy' : 'exchange', auth(r)]),
    ).toEqual([
      ['proxy', 'Bearer tok'],
      ['exchange', undefined],
      ['proxy', 'Bearer renewed'],
    ]);
    expect(losses).toEqual([]);
  });

  it('ends a 401 answered by a 404 after renewal in the lost session, not a listing failure', async () => {
    const { http, client, live, losses } = setup();
    http.once(PROXY, { status: 401 });
    http.on(PROXY, { status: 404 });
    http.on(ENDPOINT, exchangeReply('renewed'));
    await expect(client.listFolder(live, '/Storage')).rejects.toBeInstanceOf(
      SessionInvalidatedError,
    );
    expect(losses).toEqual(['We lost connection, please log back in']);
  });

  it('keeps the session when the renewal after a 401 cannot reach the backend', async () => {
    const { http, client, live, losses } = setup();
    http.on(PROXY, { status: 401 });
    http.on(ENDPOINT, { status: 502, body: 'Bad Gateway' });
    await expect(client.listFolder(live, '/Storage')).rejects.toBeInstanceOf(
      BackendUnreachableError,
    );
    expect(losses).toEqual([]);
  });

  it('ends in the lost session, announced once, when renewal after a 401 is refused', async () => {
    const { http, client, live, losses } = setup();
    http.on(PROXY, { status: 401 });
    http.on(ENDPOINT, jsonReply(401, { status: 'error', message: 'Expired' }));
    await expect(client.listFolder(live, '/Storage')).rejects.toBeInstanceOf(
      SessionInvalidatedError,
    );
    await expect(client.listFolder(live, '/Storage')).rejects.toBeInstanceOf(
      SessionInvalidatedError,
    );
    expect(losses).toHaveLength(1);
  });

  it('goes on with a renewed session that could not be saved after a 401', async () => {
    core = installFakeCore();
    const http = core.useHttp();
    const losses: string[] = [];
    const exchange = new SessionExchange({
      saveSession: () => Promise.reject(new Error('The keyring is locked')),
    });
    exchange.setSessionInvalidatedHandler((m) => losses.push(m));
    http.once(PROXY, { status: 401 });
    http.on(PROXY, { status: 200, body: '[]' });
    http.on(ENDPOINT, exchangeReply('renewed'));
    const live = setupLive();
    await expect(new StorageClient(exchange).listFolder(live, '')).resolves.toEqual([]);
    expect(losses).toEqual([]);
    expect(live.accessToken).toBe('renewed');
  });

  it('sets its own credentials over headers the caller gave', async () => {
    const { http, client, live } = setup();
    http.on(PROXY, { status: 200 });
    await client.storageRequest(live, '/dirs?path=x', {
      headers: {
        authorization: 'Bearer forged',
        'x-server-url': 'https://evil.invalid',
        'X-Other': '1',
      },
    });
    expect(http.requests[0]?.url).toBe(`${PROXY}/dirs?path=x`);
    expect(http.requests[0]?.headers).toEqual([
      ['X-Other', '1'],
      ['Authorization', 'Bearer tok'],
      ['X-Server-Url', SERVER],
    ]);
  });
});

describe('createFolder', () => {
  it('posts with parents and JSON content type, and passes on the server text', async () => {
    const { http, client, live } = setup();
    http.once(PROXY, { status: 201 });
    await client.createFolder(live, '/Storage/New Folder');
    expect(http.requests[0]).toMatchObject({
      method: 'POST',
      url: `${PROXY}/dirs?path=%2FStorage%2FNew%20Folder&mkdir_parents=true`,
      body: null,
    });
    expect(http.requests[0]?.headers[0]).toEqual(['Content-Type', 'application/json']);
    http.once(PROXY, { status: 403, body: 'permission denied' });
    await expect(client.createFolder(live, '/Storage/x')).rejects.toThrow(
      new Error('permission denied'),
    );
    http.once(PROXY, { status: 500, body: '' });
    await expect(client.createFolder(live, '/Storage/x')).rejects.toThrow(
      new Error('Failed to create folder (500)'),
    );
  });
});

describe('buildDownloadRequest', () => {
  it('goes straight to the storage server with a direct key', async () => {
    const { http, client, live } = setup({ directApiKey: 'key' });
    expect(await client.buildDownloadRequest(live, '/Storage/a b.txt')).toEqual({
      mode: 'direct',
      url: 'https://eu.storage.example.invalid/api/v2/user/files?path=%2FStorage%2Fa%20b.txt',
      apiKey: 'key',
      serverUrl: SERVER,
    });
    expect(http.requests).toEqual([]);
  });

  it.each([
    ['a key', 'fresh-key', 'direct'],
    ['no key', undefined, 'proxied'],
  ] as const)('exchanges again without a key and the backend sends %s', async (_c, key, mode) => {
    const { http, client, live } = setup({ directApiKey: '' });
    http.on(ENDPOINT, exchangeReply('renewed', key));
    const request = await client.buildDownloadRequest(live, '/Storage/a.txt');
    expect(request.mode).toBe(mode);
    if (request.mode === 'proxied') {
      expect(request).toEqual({
        mode: 'proxied',
        url: `${PROXY}/files?path=%2FStorage%2Fa.txt`,
        accessToken: 'renewed',
        serverUrl: SERVER,
      });
    }
    expect(live.accessToken).toBe('renewed');
    expect(http.requests).toHaveLength(1);
  });

  it.each([
    ['refused', jsonReply(403, { status: 'error' }), SessionInvalidatedError, 1],
    ['out of reach', { error: 'offline' }, BackendUnreachableError, 0],
  ])('fails when that exchange is %s', async (_case, reply, kind, lossCount) => {
    const { http, client, live, losses } = setup();
    http.on(ENDPOINT, reply);
    await expect(client.buildDownloadRequest(live, '/Storage/a.txt')).rejects.toBeInstanceOf(kind);
    expect(losses).toHaveLength(lossCount);
  });
});
