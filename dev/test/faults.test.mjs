// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import https from 'node:https';
import { describe, it } from 'node:test';
import { control, enc, json, request, session, startTestStandins, testCa } from './helpers.mjs';

const BIG = Buffer.alloc(64 * 1024, 7);

/** Stand-ins whose sessions carry a direct key, and a download function for either route. */
async function setup(t) {
  const standins = await startTestStandins(t, { settings: { directApiKey: true } });
  const { sftpgo } = await session(standins);
  const urlFor = {
    proxied: (file) => `${standins.urls.backend}/api/sftpgo-user/files?path=${enc(file)}`,
    direct: (file) => `${sftpgo.serverUrl}/api/v2/user/files?path=${enc(file)}`,
  };
  const headersFor = {
    proxied: { authorization: `Bearer ${sftpgo.accessToken}`, 'x-server-url': sftpgo.serverUrl },
    direct: { 'x-sftpgo-api-key': sftpgo.directApiKey },
  };
  const routes = {
    proxied: (file) => request(urlFor.proxied(file), { headers: headersFor.proxied }),
    direct: (file) => request(urlFor.direct(file), { headers: headersFor.direct }),
  };
  const fault = async (wanted) => {
    const answer = await control(standins, 'POST', '/faults/downloads', wanted);
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
  };
  return { standins, sftpgo, routes, urlFor, headersFor, fault };
}

describe('download faults', () => {
  for (const route of ['proxied', 'direct']) {
    it(`${route}: answers the chosen status for the next N downloads, then the file`, async (t) => {
      const { routes, fault } = await setup(t);
      await fault({ kind: 'status', status: 503, count: 2, body: 'busy' });
      for (let i = 0; i < 2; i += 1) {
        const answer = await routes[route]('/Storage/a.txt');
        assert.equal(answer.status, 503);
        assert.equal(answer.text, 'busy');
      }
      await fault({ kind: 'status', status: 502 });
      const bad = await routes[route]('/Storage/a.txt');
      assert.equal(bad.status, 502);
      assert.equal(typeof json(bad).message, 'string');
      const good = await routes[route]('/Storage/a.txt');
      assert.equal(good.status, 200);
      assert.equal(good.text, 'alpha\n');
    });

    it(`${route}: resets the connection or closes it early in the middle of the body`, async (t) => {
      const { routes, fault } = await setup(t);
      await fault({ kind: 'reset', afterBytes: 1000 });
      const reset = await routes[route]('/Storage/big.bin');
      assert.equal(reset.status, 200);
      assert.equal(reset.headers['content-length'], String(BIG.length));
      assert.ok(reset.broken, 'the client noticed the broken connection');
      assert.ok(reset.body.length < BIG.length);

      await fault({ kind: 'short', afterBytes: 1000 });
      const short = await routes[route]('/Storage/big.bin');
      assert.equal(short.headers['content-length'], String(BIG.length));
      assert.equal(short.body.length, 1000);
      assert.ok(short.body.equals(BIG.subarray(0, 1000)));

      const whole = await routes[route]('/Storage/big.bin');
      assert.ok(whole.body.equals(BIG));
    });

    it(`${route}: stalls mid-body, for a while or until the servers end`, async (t) => {
      const { standins, routes, urlFor, headersFor, fault } = await setup(t);
      await fault({ kind: 'stall', afterBytes: 10, ms: 50 });
      const late = await routes[route]('/Storage/big.bin');
      assert.ok(late.body.equals(BIG), 'the rest arrives after the pause');

      await fault({ kind: 'stall', afterBytes: 10 });
      const received = await new Promise((resolve, reject) => {
        const req = https.request(urlFor[route]('/Storage/big.bin'), {
          headers: headersFor[route],
          ca: testCa().ca,
          agent: false,
          lookup: (h, o, cb) =>
            o?.all ? cb(null, [{ address: '127.0.0.1', family: 4 }]) : cb(null, '127.0.0.1', 4),
        });
        req.on('error', reject);
        req.on('response', (res) => {
          let bytes = 0;
          res.on('data', (chunk) => {
            bytes += chunk.length;
            // Ending the stand-ins must not wait for the stalled answer.
            if (bytes >= 10) standins.close();
          });
          res.on('error', () => resolve(bytes));
          res.on('end', () => resolve(bytes));
        });
        req.end();
      });
      assert.equal(received, 10);
    });

    it(`${route}: redirects, by default to a working address of the same file`, async (t) => {
      const { routes, headersFor, fault } = await setup(t);
      await fault({ kind: 'redirect' });
      const moved = await routes[route]('/Storage/a.txt');
      assert.equal(moved.status, 302);
      const followed = await request(moved.headers.location, { headers: headersFor[route] });
      assert.equal(followed.status, 200);
      assert.equal(followed.text, 'alpha\n');
      await fault({ kind: 'redirect', location: 'https://elsewhere.corvella.localhost/x' });
      assert.equal(
        (await routes[route]('/Storage/a.txt')).headers.location,
        'https://elsewhere.corvella.localhost/x',
      );
    });
  }

  it('uses each fault up once, on the route the program took', async (t) => {
    const { routes, fault, standins } = await setup(t);
    await fault({ kind: 'status', status: 503 });
    assert.equal((await routes.proxied('/Storage/a.txt')).status, 503);
    assert.equal((await routes.direct('/Storage/a.txt')).status, 200);
    assert.deepEqual((await control(standins, 'GET', '/faults')).body.downloads, []);
  });

  it('only hits the file it names', async (t) => {
    const { routes, fault } = await setup(t);
    await fault({ kind: 'status', status: 503, path: '/Storage/big.bin' });
    assert.equal((await routes.proxied('/Storage/a.txt')).status, 200);
    assert.equal((await routes.proxied('/Storage/big.bin')).status, 503);
    assert.equal((await routes.proxied('/Storage/big.bin')).status, 200);
  });
});

describe('listing faults and the control server', () => {
  it('makes the next listings fail, then lists again', async (t) => {
    const { standins, sftpgo } = await setup(t);
    const list = () =>
      request(`${standins.urls.backend}/api/sftpgo-user/dirs?path=${enc('/Storage')}`, {
        headers: {
          authorization: `Bearer ${sftpgo.accessToken}`,
          'x-server-url': sftpgo.serverUrl,
        },
      });
    await control(standins, 'POST', '/faults/listings', { count: 2 });
    assert.equal((await list()).status, 500);
    assert.equal((await list()).status, 500);
    assert.equal((await list()).status, 200);
    await control(standins, 'POST', '/faults/listings', { status: 404, body: 'gone' });
    const gone = await list();
    assert.equal(gone.status, 404);
    assert.equal(gone.text, 'gone');
  });

  it('refuses pages, malformed controls and clears everything on reset', async (t) => {
    const { standins } = await setup(t);
    const fromPage = await control(standins, 'GET', '/state', undefined, {
      origin: 'corvella://app',
    });
    assert.equal(fromPage.status, 403);
    for (const [route, body] of [
      ['/faults/downloads', { kind: 'explode' }],
      ['/faults/downloads', { kind: 'status', status: 200 }],
      ['/faults/downloads', { kind: 'reset', count: 0 }],
      ['/faults/listings', { count: 1.5 }],
      ['/settings', { accessTokenLifetimeSeconds: 'long' }],
      ['/settings', { unknown: true }],
    ]) {
      assert.equal(
        (await control(standins, 'POST', route, body)).status,
        400,
        JSON.stringify(body),
      );
    }
    await control(standins, 'POST', '/faults/downloads', { kind: 'reset', count: 3 });
    await control(standins, 'POST', '/settings', { directApiKey: false });
    const state = (await control(standins, 'POST', '/reset')).body;
    assert.deepEqual(state.faults, { downloads: [], listings: [] });
    assert.equal(state.settings.directApiKey, true);
    assert.equal(state.loginCode, standins.loginCode);
  });

  it('records what the program sent', async (t) => {
    const { routes, standins, sftpgo } = await setup(t);
    const { body: before } = await control(standins, 'GET', '/requests');
    const last = before.at(-1).seq;
    await routes.proxied('/Storage/a.txt');
    const { body: after } = await control(standins, 'GET', `/requests?since=${last}`);
    const proxied = after.find((entry) => entry.service === 'backend');
    assert.equal(proxied.headers['x-server-url'], sftpgo.serverUrl);
    assert.equal(proxied.headers.authorization, `Bearer ${sftpgo.accessToken}`);
    assert.equal(proxied.status, 200);
  });
});
