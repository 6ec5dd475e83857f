// Build-time configuration. The build tooling parses it once and hands the result to the page
// through a compile-time constant, so this file must stay free of Node and DOM APIs.

export const BUILD_FLAVORS = ['release', 'demo', 'test'] as const;
export type BuildFlavor = (typeof BUILD_FLAVORS)[number];

export interface BuildConfig {
  productName: string;
  version: string;
  identifier: string;
  backendBase: string;
  serviceDomain: string;
  webSiteHost: string;
  memberstackPublicKey: string;
  memberstackApiOrigin: string;
  buildFlavor: BuildFlavor;
}

// Used when no configuration file is given (plain builds, the dev server, unit tests). Every host
// is under the reserved "invalid" top-level domain so that nothing can reach a real service.
export const FAKE_BUILD_CONFIG: Readonly<BuildConfig> = Object.freeze({
  productName: 'Corvella Auto-Downloader',
  version: '0.0.0-dev',
  identifier: 'invalid.example.autodownload',
  backendBase: 'https://www.example.invalid',
  serviceDomain: 'example.invalid',
  webSiteHost: 'www.example.invalid',
  memberstackPublicKey: 'pk_fake_example_invalid',
  memberstackApiOrigin: 'https://members.example.invalid',
  buildFlavor: 'test',
});

type StringKey = Exclude<keyof BuildConfig, 'buildFlavor'>;

const REQUIRED_TEXT: readonly StringKey[] = [
  'productName',
  'version',
  'identifier',
  'backendBase',
  'serviceDomain',
  'webSiteHost',
  'memberstackApiOrigin',
];

// A release build without a membership key is allowed: the key is then supplied later.
const OPTIONAL_TEXT: readonly StringKey[] = ['memberstackPublicKey'];

const URLS: readonly StringKey[] = ['backendBase', 'memberstackApiOrigin'];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isHttpUrl(value: string): boolean {
  try {
    const { protocol } = new URL(value);
    return protocol === 'https:' || protocol === 'http:';
  } catch {
    return false;
  }
}

/**
 * Parses the JSON text of a build configuration file. Throws an Error naming `source` and the
 * offending key, so that a broken file stops the build instead of shipping a page whose
 * settings are undefined. Keys that the page does not know are dropped.
 */
export function parseBuildConfig(text: string, source: string): BuildConfig {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch (error) {
    throw new Error(`${source}: not valid JSON (${(error as Error).message})`);
  }
  if (!isRecord(raw)) {
    throw new Error(`${source}: expected a JSON object`);
  }
  const fail = (key: string, what: string): never => {
    throw new Error(`${source}: "${key}" ${what}`);
  };

  const strings: Partial<Record<StringKey, string>> = {};
  for (const key of [...REQUIRED_TEXT, ...OPTIONAL_TEXT]) {
    const value = raw[key];
    if (typeof value !== 'string') return fail(key, 'must be a string');
    if (value.trim() === '' && REQUIRED_TEXT.includes(key)) fail(key, 'must not be empty');
    strings[key] = value;
  }
  for (const key of URLS) {
    if (!isHttpUrl(strings[key] ?? '')) fail(key, 'must be an absolute http(s) address');
  }

  const flavor = raw.buildFlavor;
  if (typeof flavor !== 'string' || !(BUILD_FLAVORS as readonly string[]).includes(flavor)) {
    return fail('buildFlavor', `must be one of ${BUILD_FLAVORS.join(', ')}`);
  }

  return { ...(strings as Record<StringKey, string>), buildFlavor: flavor as BuildFlavor };
}
