// SPDX-License-Identifier: MIT
// The sign-in window's page scripts, run in a fake page (node:vm). The end-to-end test runs them in
// WebKit; this one reaches the cases a real sign-in page never shows.
//   node --test scripts.test.mjs   (SIGNIN_PRINT_SCRIPTS names the print_scripts binary)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, it } from 'node:test';
import vm from 'node:vm';

const API_ORIGIN = 'https://members.example.test';
const scripts = JSON.parse(
  execFileSync(process.env.SIGNIN_PRINT_SCRIPTS, [API_ORIGIN], { encoding: 'utf8' }),
);

/** A page: the window object, what it asked of its location and console, and a way to run code. */
function makePage({ hash = '', replace, storage = {}, cookies = '', prepare } = {}) {
  const listeners = {};
  const replaced = [];
  const logged = [];
  const written = [];
  const local = new Map(Object.entries(storage));
  let sessionCleared = false;
  const page = {
    addEventListener(type, handler) {
      (listeners[type] ??= []).push(handler);
    },
    location: {
      hash,
      replace:
        replace ??
        ((address) => {
          replaced.push(address);
        }),
    },
    console: { error: (...args) => logged.push(args) },
    localStorage: {
      get length() {
        return local.size;
      },
      key: (index) => [...local.keys()][index] ?? null,
      removeItem: (key) => local.delete(key),
    },
    sessionStorage: {
      clear() {
        sessionCleared = true;
      },
    },
    document: {
      get cookie() {
        return cookies;
      },
      set cookie(text) {
        written.push(text);
      },
    },
  };
  page.window = page;
  prepare?.(page);
  const context = vm.createContext(page);
  return {
    page,
    listeners,
    replaced,
    logged,
    written,
    local,
    sessionCleared: () => sessionCleared,
    run: (source) => vm.runInContext(source, context),
  };
}

/** The address the bridge moved to, decoded. */
function capturedWrapper(address) {
  assert.ok(address.startsWith('about:blank#'), address);
  return JSON.parse(decodeURIComponent(address.slice('about:blank#'.length)));
}

describe('the bridge script', () => {
  it('gives the page an opener that captures a completion and moves to it in a blank page', () => {
    const page = makePage();
    page.run(scripts.bridge);
    const message = { data: { member: { id: "mem_'()*!~" }, tokens: { accessToken: 'tok+/=' } } };
    page.run('window.opener').postMessage(message, 'https://www.example.test');

    const wrapper = { data: message, origin: 'https://www.example.test' };
    assert.deepEqual(JSON.parse(JSON.stringify(page.page.__cv_oauth_payload)), wrapper);
    assert.equal(page.replaced.length, 1);
    // Only letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    assert.equal(page.replaced[0], `about:blank#${encodeURIComponent(JSON.stringify(wrapper))}`);
    assert.match(page.replaced[0].slice(12), /^[A-Za-z0-9\-_.!~*'()%]*$/);
    assert.deepEqual(capturedWrapper(page.replaced[0]), wrapper);
  });

  it('names the membership API origin when the page gives no origin as text', () => {
    const page = makePage();
    page.run(scripts.bridge);
    page.run('window.opener').postMessage({ tokens: { accessToken: 't' } }, { not: 'text' });
    assert.equal(capturedWrapper(page.replaced[0]).origin, API_ORIGIN);
  });

  const cases = [
    [{ tokens: { accessToken: 't' } }, true],
    [{ data: { tokens: { accessToken: 't' } } }, true],
    [{ data: { data: { tokens: { accessToken: 't' } } } }, true],
    [{ error: { code: 'no-account' } }, true],
    [{ error: 'no account' }, true],
    // Falsy errors are no result in the page, unlike in the core.
    [{ error: '' }, false],
    [{ error: 0 }, false],
    [{ error: false }, false],
    [{ error: null }, false],
    [{ tokens: { accessToken: '' } }, false],
    [{ data: { data: { data: { tokens: { accessToken: 't' } } } } }, false],
    [[{ error: 'x' }], false],
    ['{"tokens":{"accessToken":"t"}}', false],
    [null, false],
  ];
  for (const [message, captured] of cases) {
    it(`${captured ? 'captures' : 'ignores'} ${JSON.stringify(message)}`, () => {
      const page = makePage();
      page.run(scripts.bridge);
      page.run('window.opener').postMessage(message, '*');
      assert.equal(page.replaced.length, captured ? 1 : 0);
      assert.equal(page.page.__cv_oauth_payload !== undefined, captured);
    });
  }

  it('keeps the result and logs when the page will not move', () => {
    const page = makePage({
      replace: () => {
        throw new Error('navigation blocked');
      },
    });
    page.run(scripts.bridge);
    page.run('window.opener').postMessage({ tokens: { accessToken: 't' } }, '*');
    assert.equal(page.logged.length, 1);
    assert.equal(page.logged[0][0], '[oauth] completion redirect failed');
    assert.equal(page.logged[0][1].message, 'navigation blocked');
    assert.equal(page.page.__cv_oauth_payload.data.tokens.accessToken, 't');
  });

  it('falls back to assignment where the opener cannot be redefined', () => {
    const page = makePage({
      prepare: (window) =>
        Object.defineProperty(window, 'opener', {
          value: null,
          writable: true,
          configurable: false,
        }),
    });
    page.run(scripts.bridge);
    const opener = page.run('window.opener');
    assert.equal(opener.closed, false);
    opener.focus();
    opener.close();
    opener.postMessage({ tokens: { accessToken: 't' } }, '*');
    assert.equal(page.replaced.length, 1);
  });

  it('sets itself up once per page, and the opener stays redefinable', () => {
    const page = makePage();
    page.run(scripts.bridge);
    const first = page.run('window.opener');
    page.run(scripts.bridge);
    assert.equal(page.run('window.opener'), first);
    assert.equal(page.page.__corvellaOAuthBridgeInstalled, true);
    assert.equal(Object.getOwnPropertyDescriptor(page.page, 'opener').configurable, true);
  });

  it("silences only failures of the core's notification-permission query", () => {
    const page = makePage();
    page.run(scripts.bridge);
    const [onRejection] = page.listeners.unhandledrejection;
    const outcome = (reason) => {
      let prevented = false;
      onRejection({ reason, preventDefault: () => (prevented = true) });
      return prevented;
    };
    assert.equal(
      outcome(new Error('command `notification.isPermissionGranted` is not allowed')),
      true,
    );
    assert.equal(outcome('notification.isPermissionGranted failed'), true);
    assert.equal(outcome(new Error('network down')), false);
    assert.equal(outcome(undefined), false);
    assert.equal(outcome(null), false);
  });
});

describe('the probe script', () => {
  const table = [
    [
      'the captured wrapper',
      { hash: '#abc' },
      { data: { x: 1 }, origin: 'o' },
      '{"data":{"x":1},"origin":"o"}',
    ],
    ['the fragment without "#"', { hash: '#%7B%7D' }, undefined, '%7B%7D'],
    ['null for no fragment', { hash: '' }, undefined, 'null'],
    ['null for a bare "#"', { hash: '#' }, null, 'null'],
  ];
  for (const [name, options, payload, expected] of table) {
    it(`answers ${name}`, () => {
      const page = makePage(options);
      if (payload !== undefined) page.page.__cv_oauth_payload = payload;
      assert.equal(page.run(scripts.probe), expected);
    });
  }

  it('answers null when the page throws', () => {
    const page = makePage();
    Object.defineProperty(page.page, 'location', {
      get() {
        throw new Error('gone');
      },
    });
    assert.equal(page.run(scripts.probe), 'null');
  });
});

describe('the reset script', () => {
  it("forgets the captured result and the membership library's storage and cookies", () => {
    const page = makePage({
      storage: {
        '_ms-mid': 'tok',
        'MemberStack-member': '{}',
        theme: 'dark',
        _msx: 'kept',
        'x-memberstack': '1',
      },
      cookies: '_ms-mid=1; theme=dark; memberstack_session=2;  _msTest=3',
    });
    page.page.__cv_oauth_payload = { data: {} };
    page.page.__corvellaOAuthBridgeInstalled = true;
    page.run(scripts.reset);

    assert.equal(page.page.__cv_oauth_payload, null);
    assert.equal(page.page.__corvellaOAuthBridgeInstalled, false);
    assert.deepEqual([...page.local.keys()].sort(), ['_msx', 'theme']);
    assert.equal(page.sessionCleared(), true);
    assert.deepEqual(page.written, [
      '_ms-mid=; Max-Age=0; path=/',
      'memberstack_session=; Max-Age=0; path=/',
      '_msTest=; Max-Age=0; path=/',
    ]);
  });

  it('swallows every error', () => {
    const page = makePage();
    for (const name of ['localStorage', 'sessionStorage', 'document']) {
      Object.defineProperty(page.page, name, {
        get() {
          throw new Error(`${name} denied`);
        },
      });
    }
    assert.doesNotThrow(() => page.run(scripts.reset));
    assert.equal(page.page.__cv_oauth_payload, null);
  });
});
