// SPDX-License-Identifier: MIT
// The page's own membership client library against the membership stand-in: the surest check
// that the stand-in answers the requests that library really makes, in the shapes it reads.
// Skipped when the page's packages are not installed.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { request, startTestStandins, testCa } from './helpers.mjs';

const uiModules = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '../../ui/node_modules',
);
const libraryPath = path.join(uiModules, '@memberstack/dom/lib/index.mjs');
const jsdomPath = path.join(uiModules, 'jsdom/lib/api.js');
const missing = !existsSync(libraryPath) || !existsSync(jsdomPath);

describe(
  'the page membership client against the stand-in',
  { skip: missing && 'ui packages not installed' },
  () => {
    let standins;
    let client;
    let window;

    before(async () => {
      // Ended by the suite's own after hook below.
      standins = await startTestStandins({ after: () => {} });
      // The library sends through Node's global HTTPS agent here; keep it on loopback and our CA.
      Object.assign(https.globalAgent.options, {
        ca: testCa().ca,
        lookup: (host, options, callback) =>
          options?.all
            ? callback(null, [{ address: '127.0.0.1', family: 4 }])
            : callback(null, '127.0.0.1', 4),
      });
      const { JSDOM } = await import(jsdomPath);
      window = new JSDOM('<!doctype html><body></body>', { url: 'https://www.corvella.localhost/' })
        .window;
      for (const name of [
        'window',
        'document',
        'localStorage',
        'sessionStorage',
        'navigator',
        'location',
        'history',
        'screen',
      ]) {
        Object.defineProperty(globalThis, name, {
          value: window[name],
          configurable: true,
          writable: true,
        });
      }
      const { default: library } = await import(libraryPath);
      client = library.init({ publicKey: standins.publicKey, domain: standins.urls.members });
    });

    after(() => standins?.close());

    it('signs in with the login code, knows the member and signs out', async () => {
      const email = 'demo@corvella.localhost';
      await client.sendMemberLoginPasswordlessEmail({ email });
      await assert.rejects(client.loginMemberPasswordless({ email, passwordlessToken: '999999' }), {
        code: 'invalid-passwordless-login-code',
      });
      await client.loginMemberPasswordless({ email, passwordlessToken: standins.loginCode });
      const token = client.getMemberCookie();
      assert.ok(typeof token === 'string' && token.length > 0);
      assert.equal((await client.getCurrentMember()).data.auth.email, email);

      await client.logout();
      assert.equal(client.getMemberCookie(), undefined);
      assert.equal((await client.getCurrentMember()).data, null);
      await assert.rejects(
        client.sendMemberLoginPasswordlessEmail({ email: 'nobody@example.test' }),
        {
          code: 'member-not-found',
        },
      );
    });

    it('finishes a provider login with what the callback page posts', async () => {
      let opened;
      window.open = (url) => {
        opened = url;
        return { closed: false, focus() {}, close() {} };
      };
      const login = client.loginWithProvider({ provider: 'google', allowSignup: false });
      await new Promise((resolve) => setTimeout(resolve, 0));
      const chooser = await request(opened);
      assert.equal(chooser.status, 200);
      const target = /name="targetOrigin" value="([^"]+)"/.exec(chooser.text)[1];
      const chosen = await request(`${standins.urls.members}/auth-provider/login`, {
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({
          targetOrigin: target,
          email: 'demo@corvella.localhost',
        }).toString(),
      });
      const callback = await request(
        new URL(chosen.headers.location, standins.urls.members).toString(),
      );

      // Run the callback page's script and hand what it posts to the library, as the browser would.
      const script = /<script>([\s\S]*?)<\/script>/.exec(callback.text)[1];
      const opener = {
        postMessage: (data) =>
          window.dispatchEvent(
            new window.MessageEvent('message', { data, origin: standins.urls.members }),
          ),
      };
      vm.runInNewContext(script, { window: { opener }, document: { getElementById: () => ({}) } });
      const result = await login;
      assert.equal(result.data.member.auth.email, 'demo@corvella.localhost');
      assert.equal(client.getMemberCookie(), result.data.tokens.accessToken);
    });
  },
);
