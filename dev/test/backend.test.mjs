// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  control,
  enc,
  json,
  memberToken,
  proxyHeaders,
  request,
  session,
  startTestStandins,
} from './helpers.mjs';

const post = (url, body, headers = {}) =>
  request(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...headers },
    body,
  });

const isJson = (answer) => {
  try {
    JSON.parse(answer.text);
    return true;
  } catch {
    return false;
  }
};

describe('session exchange', () => {
  it('turns a membership token into a storage session', async (t) => {
    const standins = await startTestStandins(t);
    const before = Date.now();
    const answer = await session(standins);
    assert.equal(answer.status, 'ok');
    assert.deepEqual(answer.member, {
      id: 'mem_demo00000000000000001',
      email: 'demo@corvella.localhost',
    });
    assert.equal(answer.sftpgo.serverUrl, standins.urls.storage);
    assert.equal(answer.sftpgo.username, 'demo');
    assert.ok(answer.sftpgo.accessToken.length >= 20);
    assert.equal(answer.sftpgo.directApiKey, undefined);
    const expires = Date.parse(answer.sftpgo.expiresAt);
    assert.ok(expires >= before + 899_000 && expires <= Date.now() + 900_000);
  });

  for (const [format, check] of [
    ['iso', (value) => typeof value === 'string' && !Number.isNaN(Date.parse(value))],
    ['seconds', (value) => Number.isInteger(value) && value < 10_000_000_000],
    ['ms', (value) => Number.isInteger(value) && value > 10_000_000_000],
  ]) {
    it(`writes expiresAt as ${format} and applies the lifetime setting`, async (t) => {
      const standins = await startTestStandins(t, { settings: { expiresAtFormat: format } });
      await control(standins, 'POST', '/settings', { accessTokenLifetimeSeconds: 120 });
      const { sftpgo } = await session(standins);
      assert.ok(check(sftpgo.expiresAt), String(sftpgo.expiresAt));
      const ms =
        format === 'seconds' ? sftpgo.expiresAt * 1000 : new Date(sftpgo.expiresAt).getTime();
      assert.ok(Math.abs(ms - (Date.now() + 120_000)) < 5_000);
    });
  }

  it('hands out a working direct API key only when the setting says so', async (t) => {
    const standins = await startTestStandins(t);
    assert.equal((await session(standins)).sftpgo.directApiKey, undefined);
    await control(standins, 'POST', '/settings', { directApiKey: true });
    const { sftpgo } = await session(standins);
    const file = await request(
      `${sftpgo.serverUrl}/api/v2/user/files?path=${enc('/Storage/a.txt')}`,
      {
        headers: { 'x-sftpgo-api-key': sftpgo.directApiKey },
      },
    );
    assert.equal(file.status, 200);
    assert.equal(file.text, 'alpha\n');
  });

  it('refuses bad requests with a JSON message', async (t) => {
    const standins = await startTestStandins(t);
    const url = `${standins.urls.backend}/api/auth/autodownload-session`;
    const unprovisioned = await memberToken(standins, 'unprovisioned@corvella.localhost');
    await control(standins, 'POST', '/tokens/expire', { membership: true });
    const expired = unprovisioned;
    const fresh = await memberToken(standins, 'unprovisioned@corvella.localhost');
    for (const [body, status] of [
      ['not json', 400],
      [JSON.stringify({}), 400],
      [JSON.stringify({ memberstackToken: 'forged.token' }), 401],
      [JSON.stringify({ memberstackToken: expired }), 401],
      [JSON.stringify({ memberstackToken: fresh }), 403],
    ]) {
      const answer = await post(url, body);
      assert.equal(answer.status, status, body);
      const parsed = json(answer);
      assert.notEqual(parsed.status, 'ok');
      assert.equal(typeof parsed.message, 'string');
      assert.ok(parsed.message.length > 0);
    }
  });

  it('answers with a page, not JSON, where no endpoint is', async (t) => {
    const standins = await startTestStandins(t);
    for (const [method, path] of [
      ['GET', '/api/auth/autodownload-session'],
      ['POST', '/api/auth/other'],
      ['GET', '/nothing'],
    ]) {
      const answer = await request(`${standins.urls.backend}${path}`, { method });
      assert.ok(answer.status === 404 || answer.status === 405, `${method} ${path}`);
      assert.ok(!isJson(answer), `${method} ${path} answered JSON`);
    }
  });

  it('answers for the bare domain, over IPv6 too, and for no other host', async (t) => {
    const standins = await startTestStandins(t);
    const bare = standins.urls.backend.replace('//www.', '//');
    const token = await memberToken(standins);
    const body = JSON.stringify({ memberstackToken: token });
    for (const family of [4, 6]) {
      const answer = await request(`${bare}/api/auth/autodownload-session`, {
        method: 'POST',
        body,
        family,
      });
      assert.equal(json(answer).status, 'ok');
    }
    const other = standins.urls.backend.replace('//www.', '//eu.storage.');
    assert.equal((await request(`${other}/`)).status, 421);
  });
});

describe('storage proxy', () => {
  it('lists, creates folders with their parents and downloads', async (t) => {
    const standins = await startTestStandins(t);
    const { sftpgo } = await session(standins);
    const proxy = `${standins.urls.backend}/api/sftpgo-user`;
    const headers = proxyHeaders(sftpgo);

    const listing = json(await request(`${proxy}/dirs?path=${enc('/Storage')}`, { headers }));
    assert.deepEqual(
      listing.map((entry) => entry.name),
      ['Empty', 'Sub', 'a.txt', 'big.bin', 'with space ü.txt'],
    );

    const made = await request(
      `${proxy}/dirs?path=${enc('/Storage/New/Deeper')}&mkdir_parents=true`,
      {
        method: 'POST',
        headers: { ...headers, 'content-type': 'application/json' },
      },
    );
    assert.ok(made.status >= 200 && made.status < 300);
    const inside = json(await request(`${proxy}/dirs?path=${enc('/Storage/New')}`, { headers }));
    assert.deepEqual(
      inside.map((entry) => entry.name),
      ['Deeper'],
    );

    const file = await request(`${proxy}/files?path=${enc('/Storage/with space ü.txt')}`, {
      headers,
    });
    assert.equal(file.status, 200);
    assert.equal(file.text, 'spaced');
    assert.equal(file.headers['content-length'], '6');
  });

  it('requires the bearer token and a storage server of ours', async (t) => {
    const standins = await startTestStandins(t);
    const { sftpgo } = await session(standins);
    const url = `${standins.urls.backend}/api/sftpgo-user/dirs?path=${enc('/Storage')}`;
    const storageOrigin = new URL(sftpgo.serverUrl);
    for (const [headers, status] of [
      [{ 'x-server-url': sftpgo.serverUrl }, 401],
      [{ authorization: 'Bearer not-a-token', 'x-server-url': sftpgo.serverUrl }, 401],
      [{ authorization: `Bearer ${sftpgo.accessToken}` }, 400],
      [
        {
          authorization: `Bearer ${sftpgo.accessToken}`,
          'x-server-url': 'https://attacker.example.test',
        },
        400,
      ],
      [
        {
          authorization: `Bearer ${sftpgo.accessToken}`,
          'x-server-url': `http://${storageOrigin.host}`,
        },
        400,
      ],
      [
        {
          authorization: `Bearer ${sftpgo.accessToken}`,
          'x-server-url': `${sftpgo.serverUrl}/elsewhere`,
        },
        400,
      ],
      [
        {
          authorization: `Bearer ${sftpgo.accessToken}`,
          'x-server-url': `https://${storageOrigin.hostname}:1`,
        },
        400,
      ],
    ]) {
      const answer = await request(url, { headers });
      assert.equal(answer.status, status, JSON.stringify(headers));
      assert.equal(typeof json(answer).message, 'string');
    }
    // The same server named with a trailing "/" is still ours.
    const slash = await request(url, {
      headers: { ...proxyHeaders(sftpgo), 'x-server-url': `${sftpgo.serverUrl}/` },
    });
    assert.equal(slash.status, 200);
  });

  it('answers 401 once the access token has expired, and a new exchange works again', async (t) => {
    const standins = await startTestStandins(t);
    const token = await memberToken(standins);
    const { sftpgo } = await session(standins, token);
    const url = `${standins.urls.backend}/api/sftpgo-user/dirs?path=${enc('/Storage')}`;
    assert.equal((await request(url, { headers: proxyHeaders(sftpgo) })).status, 200);

    await control(standins, 'POST', '/tokens/expire');
    for (const path of ['dirs?path=%2FStorage', 'files?path=%2FStorage%2Fa.txt']) {
      const answer = await request(`${standins.urls.backend}/api/sftpgo-user/${path}`, {
        headers: proxyHeaders(sftpgo),
      });
      assert.equal(answer.status, 401, path);
    }
    const renewed = await session(standins, token);
    assert.equal((await request(url, { headers: proxyHeaders(renewed.sftpgo) })).status, 200);

    await control(standins, 'POST', '/settings', { accessTokenLifetimeSeconds: 0 });
    const dead = await session(standins, token);
    assert.equal((await request(url, { headers: proxyHeaders(dead.sftpgo) })).status, 401);
  });

  it("passes the storage server's errors on as JSON with message and error", async (t) => {
    const standins = await startTestStandins(t);
    const { sftpgo } = await session(standins);
    const proxy = `${standins.urls.backend}/api/sftpgo-user`;
    for (const [path, status] of [
      [`/files?path=${enc('/Storage/missing.txt')}`, 404],
      [`/files?path=${enc('/Storage/Sub')}`, 400],
      [`/dirs?path=${enc('/Storage/a.txt')}`, 400],
      ['/files', 400],
    ]) {
      const answer = await request(`${proxy}${path}`, { headers: proxyHeaders(sftpgo) });
      assert.equal(answer.status, status, path);
      const body = json(answer);
      assert.equal(typeof body.message, 'string', path);
      assert.equal(typeof body.error, 'string', path);
    }
  });
});
