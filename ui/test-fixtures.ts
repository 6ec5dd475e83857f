// Values the page's tests share. Each is a plain, fresh object, so a test may change its own copy.

import type { BuildConfig } from './platform';
import type { Session } from './session';

/** Far enough ahead that no renewal is ever due. */
export const FAR_EXPIRY = 4_000_000_000_000;

/**
 * The build configuration with every host under `domain`, which defaults to the reserved
 * "invalid" one so that a test can never reach a real service.
 */
export function testBuildConfig(
  overrides: Partial<BuildConfig> = {},
  domain = 'example.invalid',
): BuildConfig {
  return {
    productName: 'Corvella Auto-Downloader',
    version: '0.0.0-test',
    identifier: 'invalid.example.autodownload',
    backendBase: `https://www.${domain}`,
    serviceDomain: domain,
    webSiteHost: `www.${domain}`,
    memberstackPublicKey: 'pk_0123456789abcdef0123',
    memberstackApiOrigin: `https://members.${domain}`,
    buildFlavor: 'test',
    ...overrides,
  };
}

/** A signed-in member's session as the backend hands it out, with a proxied server. */
export function testSession(overrides: Partial<Session> = {}): Session {
  return {
    accessToken: 'tok',
    expiresAt: FAR_EXPIRY,
    authType: 'proxied',
    serverUrl: 'https://eu.storage.example.invalid',
    username: 'me',
    memberId: 'mem_1',
    email: 'me@example.invalid',
    memberstackToken: 'ms-token',
    ...overrides,
  };
}
