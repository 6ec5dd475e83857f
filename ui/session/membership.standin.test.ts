// The membership sign-in with the real client library against the local membership stand-in
// (loopback only): the code login, the Google sign-in through the core's sign-in window with the
// core played by the fake, and the library's own provider login routed there by the bridge.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig, type BuildConfig } from '../platform';
import { installFakeCore, type FakeCore } from '../platform/fake';
import {
  currentMemberToken,
  getMembershipClient,
  NO_ACCOUNT_MESSAGE,
  sendLoginCode,
  signInWithGoogle,
  signOutMember,
  verifyLoginCode,
} from './membership';
import { installOAuthBridge, uninstallOAuthBridge } from './oauth-bridge';
import { installOAuthHandOver } from './oauth-payload';

vi.mock('../platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../platform')>()),
  buildConfig: (await import('../test-fixtures')).testBuildConfig(
    { memberstackPublicKey: '' },
    'corvella.localhost',
  ),
}));
const config = buildConfig as BuildConfig;

interface Answer {
  status: number;
  headers: Record<string, string | undefined>;
  text: string;
}
interface Helpers {
  testCa(): { dir: string; ca: Uint8Array };
  fixtureRoot(): string;
  request(
    url: string,
    options?: { method?: string; headers?: Record<string, string>; body?: string },
  ): Promise<Answer>;
}
interface Standins {
  urls: { members: string };
  publicKey: string;
  loginCode: string;
  close(): Promise<void>;
}

const DEMO = 'demo@corvella.localhost';
const CODE_ONLY = 'code-only@corvella.localhost';
// The page's compiler settings know no Node types; this test needs two of Node's modules.
interface NodeModules {
  module: { createRequire(from: string): (id: string) => unknown };
  https: { globalAgent: { options: object } };
}
const nodeProcess = (
  globalThis as unknown as {
    process: { getBuiltinModule<K extends keyof NodeModules>(id: `node:${K}`): NodeModules[K] };
  }
).process;
// The stand-ins live outside the page's folder, where the test runner's module loader does not
// reach; Node loads them itself.
const loadDevModule = nodeProcess.getBuiltinModule('node:module').createRequire(import.meta.url);

let helpers: Helpers;
let standins: Standins | undefined;
let core: FakeCore | undefined;
let stopHandOver: (() => void) | undefined;

beforeAll(async () => {
  // The library must send through Node's HTTPS client (trusting the test CA, connecting only to
  // loopback), not through the page's XMLHttpRequest. Set before the library is first loaded.
  vi.stubGlobal('XMLHttpRequest', undefined);
  helpers = loadDevModule('../../dev/test/helpers.mjs') as Helpers;
  const { startStandins } = loadDevModule('../../dev/standins.mjs') as {
    startStandins: (options: object) => Promise<Standins>;
  };
  const { dir, ca } = helpers.testCa();
  Object.assign(nodeProcess.getBuiltinModule('node:https').globalAgent.options, {
    ca,
    lookup: (_host: string, options: { all?: boolean }, callback: (...args: unknown[]) => void) =>
      options.all === true
        ? callback(null, [{ address: '127.0.0.1', family: 4 }])
        : callback(null, '127.0.0.1', 4),
  });
  standins = await startStandins({
    storageRoot: helpers.fixtureRoot(),
    caDir: dir,
    ports: { backend: 0, storage: 0, members: 0, control: 0 },
    log: () => undefined,
  });
  config.memberstackPublicKey = standins.publicKey;
  config.memberstackApiOrigin = standins.urls.members;
}, 60_000);

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterAll(async () => {
  await standins?.close();
  vi.unstubAllGlobals();
});

afterEach(async () => {
  stopHandOver?.();
  stopHandOver = undefined;
  uninstallOAuthBridge();
  core?.uninstall();
  core = undefined;
  await signOutMember();
  localStorage.clear();
});

/** Plays the user in the sign-in window: picks the account and reads what the callback posts. */
async function completeProviderLogin(loginUrl: string, email: string): Promise<unknown> {
  const chooser = await helpers.request(loginUrl);
  expect(chooser.status).toBe(200);
  const target = /name="targetOrigin" value="([^"]+)"/.exec(chooser.text)?.[1] ?? '';
  const chosen = await helpers.request(`${standins?.urls.members}/auth-provider/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ targetOrigin: target, email }).toString(),
  });
  const callback = await helpers.request(
    new URL(chosen.headers.location ?? '', standins?.urls.members).toString(),
  );
  // What the callback page posts to its opener, written into its script as a JSON literal.
  const message = /var message = (.*);\n/.exec(callback.text)?.[1] ?? 'null';
  return JSON.parse(message) as unknown;
}

/** A fake core whose sign-in window the test drives, forwarding like the real one does. */
function coreWithSignInWindow(email: string): FakeCore {
  const fake = installFakeCore()
    .answer('hide_oauth_popup', { value: null })
    .answer('open_oauth_popup', ({ url }) => {
      void completeProviderLogin(url, email).then((data) =>
        fake.fire('memberstack-oauth-message', { data, origin: config.memberstackApiOrigin }),
      );
      return null;
    });
  core = fake;
  stopHandOver = installOAuthHandOver();
  return fake;
}

describe('membership sign-in against the stand-in', () => {
  it('signs in with the e-mailed code, knows the member and signs out', async () => {
    await sendLoginCode(DEMO);
    await expect(verifyLoginCode(DEMO, '000000')).rejects.toMatchObject({
      code: 'invalid-passwordless-login-code',
    });
    const token = await verifyLoginCode(DEMO, standins?.loginCode ?? '');
    expect(token).not.toBe('');
    await expect(currentMemberToken()).resolves.toBe(token);
    await signOutMember();
    await expect(currentMemberToken()).resolves.toBeNull();
    await expect(sendLoginCode('nobody@example.test')).rejects.toMatchObject({
      code: 'member-not-found',
    });
  });

  it('signs in with Google in the sign-in window; the client then holds the token', async () => {
    const fake = coreWithSignInWindow(DEMO);
    const token = await signInWithGoogle();
    const [opened] = fake.callsOf('open_oauth_popup');
    expect(new URL(opened?.url ?? '').searchParams.get('origin')).toBe('www.corvella.localhost');
    const client = await getMembershipClient();
    expect(client?.getMemberCookie()).toBe(token);
    await expect(currentMemberToken()).resolves.toBe(token);
  });

  it('fails a Google sign-in of an account without Google with the no-account message', async () => {
    coreWithSignInWindow(CODE_ONLY);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(signInWithGoogle()).rejects.toThrow(NO_ACCOUNT_MESSAGE);
    await expect(currentMemberToken()).resolves.toBeNull();
  });

  it('finishes the library’s own provider login once its popup is routed to the sign-in window', async () => {
    const fake = coreWithSignInWindow(DEMO);
    installOAuthBridge();
    const client = await getMembershipClient();
    const result = (await client?.loginWithProvider({
      provider: 'google',
      allowSignup: false,
    })) as {
      data: { member: { auth: { email: string } }; tokens: { accessToken: string } };
    };
    expect(result.data.member.auth.email).toBe(DEMO);
    expect(client?.getMemberCookie()).toBe(result.data.tokens.accessToken);
    expect(fake.callsOf('open_oauth_popup')).toHaveLength(1);
  });
});
