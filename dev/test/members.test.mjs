// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import vm from 'node:vm';
import { control, json, memberToken, request, session, startTestStandins } from './helpers.mjs';

const PAGE_ORIGIN = 'corvella://app';

function api(standins, method, path, { body, token, key = standins.publicKey } = {}) {
  const headers = { origin: PAGE_ORIGIN, 'content-type': 'application/json' };
  if (key !== undefined) headers['x-api-key'] = key;
  if (token !== undefined) headers.authorization = `Bearer ${token}`;
  return request(`${standins.urls.members}${path}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** Runs the callback page's script against a recording opener; returns what it posted. */
function runCallbackPage(html) {
  const script = /<script>([\s\S]*?)<\/script>/.exec(html)?.[1];
  assert.ok(script, 'the callback page has a script');
  const posted = [];
  const status = { textContent: '' };
  const window = {
    opener: { postMessage: (message, targetOrigin) => posted.push({ message, targetOrigin }) },
  };
  vm.runInNewContext(script, { window, document: { getElementById: () => status } });
  return posted;
}

/** Walks the provider login as a user would: open the chooser, pick `email`, follow to the callback. */
async function providerLogin(standins, email, { origin = 'www.corvella.localhost', referer } = {}) {
  const query = new URLSearchParams({
    provider: 'google',
    appId: '',
    publicKey: standins.publicKey,
    origin,
    allowSignup: 'false',
  });
  const headers = referer ? { referer } : {};
  const chooser = await request(`${standins.urls.members}/auth-provider/login?${query}`, {
    headers,
  });
  assert.equal(chooser.status, 200);
  const hidden = [
    ...chooser.text.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g),
  ];
  const form = new URLSearchParams(
    hidden.map(([, name, value]) => [name, value.replace(/&#58;/g, ':')]),
  );
  form.set('email', email);
  const chosen = await request(`${standins.urls.members}/auth-provider/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: form.toString(),
  });
  assert.equal(chosen.status, 303);
  assert.match(chosen.headers.location, /^\/auth\/callback\//);
  const callback = await request(
    new URL(chosen.headers.location, standins.urls.members).toString(),
  );
  return { chooser, callback, location: chosen.headers.location };
}

describe('membership client API', () => {
  it('answers preflights for the page with its own origin and credentials', async (t) => {
    const standins = await startTestStandins(t);
    const answer = await request(`${standins.urls.members}/auth/passwordless/login`, {
      method: 'OPTIONS',
      headers: {
        origin: PAGE_ORIGIN,
        'access-control-request-method': 'POST',
        'access-control-request-headers':
          'authorization,content-type,x-api-key,x-user-agent,x-session-id',
      },
    });
    assert.equal(answer.status, 204);
    assert.equal(answer.headers['access-control-allow-origin'], PAGE_ORIGIN);
    assert.equal(answer.headers['access-control-allow-credentials'], 'true');
    assert.match(answer.headers['access-control-allow-methods'], /POST/);
    assert.equal(
      answer.headers['access-control-allow-headers'],
      'authorization,content-type,x-api-key,x-user-agent,x-session-id',
    );
    const plain = await api(standins, 'POST', '/page-view', { body: { data: {} } });
    assert.equal(plain.headers['access-control-allow-origin'], PAGE_ORIGIN);
    assert.equal(plain.headers['access-control-allow-credentials'], 'true');
  });

  it('signs in with the printed login code, once', async (t) => {
    const standins = await startTestStandins(t, { loginCode: '654321' });
    const email = 'Demo@Corvella.localhost';
    const sent = await api(standins, 'POST', '/auth/passwordless/login/send', { body: { email } });
    assert.equal(sent.status, 200);
    assert.deepEqual(json(sent), { data: { success: true } });
    assert.ok(
      standins.lines.some(
        (line) => line.includes('654321') && line.includes('demo@corvella.localhost'),
      ),
    );

    const wrong = await api(standins, 'POST', '/auth/passwordless/login', {
      body: { email, passwordlessToken: '000000' },
    });
    assert.equal(json(wrong).error.code, 'invalid-passwordless-login-code');

    const login = await api(standins, 'POST', '/auth/passwordless/login', {
      body: { email, passwordlessToken: '654321' },
    });
    assert.equal(login.status, 200);
    const { member, tokens } = json(login).data;
    assert.equal(member.id, 'mem_demo00000000000000001');
    assert.equal(member.auth.email, 'demo@corvella.localhost');
    assert.ok(tokens.accessToken.length > 20);
    assert.ok(tokens.expires > Date.now());

    const again = await api(standins, 'POST', '/auth/passwordless/login', {
      body: { email, passwordlessToken: '654321' },
    });
    assert.equal(json(again).error.code, 'invalid-passwordless-login-code');
  });

  it('knows the current member until logout', async (t) => {
    const standins = await startTestStandins(t);
    const token = await memberToken(standins);
    const current = await api(standins, 'GET', '/member', { token });
    assert.equal(json(current).data.auth.email, 'demo@corvella.localhost');

    assert.equal((await api(standins, 'POST', '/member/logout', { token })).status, 200);
    const after = await api(standins, 'GET', '/member', { token });
    assert.equal(after.status, 401);
    assert.equal(json(after).error.code, 'client/invalid-token');
    // A signed-out membership token no longer opens a storage session either.
    assert.notEqual((await session(standins, token)).status, 'ok');
  });

  it('answers errors as records with a code and a message', async (t) => {
    const standins = await startTestStandins(t);
    for (const [method, path, options, status, code] of [
      [
        'POST',
        '/auth/passwordless/login/send',
        { body: { email: 'nobody@example.test' } },
        404,
        'member-not-found',
      ],
      [
        'POST',
        '/auth/passwordless/login/send',
        { body: { email: 'demo@corvella.localhost' }, key: 'pk_wrong' },
        401,
        'invalid-public-key',
      ],
      [
        'POST',
        '/auth/passwordless/login',
        { body: { email: 'demo@corvella.localhost' } },
        400,
        'required-field-missing',
      ],
      ['GET', '/member', { token: 'garbage' }, 401, 'client/invalid-token'],
      ['GET', '/member', {}, 401, 'client/invalid-token'],
      ['GET', '/no-such-endpoint', {}, 404, 'not-found'],
    ]) {
      const answer = await api(standins, method, path, options);
      assert.equal(answer.status, status, path);
      const { error } = json(answer);
      assert.equal(error.code, code, path);
      assert.equal(typeof error.message, 'string');
    }
  });

  it('keeps membership tokens valid across a restart with the same secret', async (t) => {
    const first = await startTestStandins(t, { memberSecret: 'kept' });
    const token = await memberToken(first);
    await first.close();
    const second = await startTestStandins(t, { memberSecret: 'kept' });
    assert.equal((await session(second, token)).status, 'ok');
    const other = await startTestStandins(t, { memberSecret: 'another' });
    assert.notEqual((await session(other, token)).status, 'ok');
  });
});

describe('provider login', () => {
  for (const [email, outcome] of [
    ['demo@corvella.localhost', 'signed in'],
    ['unprovisioned@corvella.localhost', 'signed in'],
    ['code-only@corvella.localhost', 'no account'],
    ['stranger@example.test', 'no account'],
  ]) {
    it(`posts "${outcome}" to the opener for ${email}`, async (t) => {
      const standins = await startTestStandins(t);
      const { chooser, callback } = await providerLogin(standins, email);
      assert.match(chooser.text, new RegExp(`data-account="${email.replace(/\./g, '\\.')}"`));
      const posted = runCallbackPage(callback.text);
      assert.equal(posted.length, 1);
      const [{ message, targetOrigin }] = posted;
      assert.equal(targetOrigin, 'https://www.corvella.localhost');
      if (outcome === 'signed in') {
        assert.equal(message.data.member.auth.email, email);
        const current = await api(standins, 'GET', '/member', {
          token: message.data.tokens.accessToken,
        });
        assert.equal(json(current).data.auth.email, email);
      } else {
        assert.equal(message.data, undefined);
        assert.match(message.error.code, /^(member|account)-not-found$/);
        assert.equal(typeof message.error.message, 'string');
      }
    });
  }

  it("posts to a browser page's own origin when its address came as referrer", async (t) => {
    const standins = await startTestStandins(t);
    const { callback } = await providerLogin(standins, 'demo@corvella.localhost', {
      origin: 'localhost',
      referer: 'http://localhost:5173/login',
    });
    assert.equal(runCallbackPage(callback.text)[0].targetOrigin, 'http://localhost:5173');
    // A referrer of another host does not choose the target.
    const other = await providerLogin(standins, 'demo@corvella.localhost', {
      origin: 'www.corvella.localhost',
      referer: 'https://attacker.example.test/',
    });
    assert.equal(
      runCallbackPage(other.callback.text)[0].targetOrigin,
      'https://www.corvella.localhost',
    );
  });

  it('escapes what it echoes and uses each callback once', async (t) => {
    const standins = await startTestStandins(t);
    const evil = '"></button><script>alert(1)</script>@example.test';
    const { callback, location } = await providerLogin(standins, evil);
    assert.ok(!callback.text.includes('<script>alert(1)'));
    assert.equal(runCallbackPage(callback.text).length, 1);
    const replay = await request(new URL(location, standins.urls.members).toString());
    assert.equal(replay.status, 400);
    assert.ok(!/<script>/.test(replay.text));
  });

  it('refuses a login page request for another app or provider', async (t) => {
    const standins = await startTestStandins(t);
    for (const [query, status] of [
      [{ provider: 'google', publicKey: 'pk_other', origin: 'www.corvella.localhost' }, 401],
      [
        { provider: 'github', publicKey: standins.publicKey, origin: 'www.corvella.localhost' },
        400,
      ],
      [{ provider: 'google', publicKey: standins.publicKey, origin: 'bad host/<x>' }, 400],
    ]) {
      const answer = await request(
        `${standins.urls.members}/auth-provider/login?${new URLSearchParams(query)}`,
      );
      assert.equal(answer.status, status, JSON.stringify(query));
    }
    await control(standins, 'POST', '/reset');
  });
});
