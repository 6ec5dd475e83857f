import { describe, expect, it } from 'vitest';
import { FAKE_BUILD_CONFIG, parseBuildConfig, type BuildConfig } from './build-config';
import { buildConfig } from './index';
import { testBuildConfig } from '../test-fixtures';

const GOOD: BuildConfig = testBuildConfig(
  { memberstackPublicKey: 'pk_123', buildFlavor: 'demo' },
  'service.test',
);

const text = (changes: Record<string, unknown>) => JSON.stringify({ ...GOOD, ...changes });

describe('parseBuildConfig', () => {
  it('reads a complete file and drops keys the page does not know', () => {
    expect(parseBuildConfig(text({ cmakeOnly: 'x' }), 'build.json')).toEqual(GOOD);
  });

  it('allows an empty membership key, which a release build may leave unset', () => {
    expect(parseBuildConfig(text({ memberstackPublicKey: '' }), 'b.json')).toEqual({
      ...GOOD,
      memberstackPublicKey: '',
    });
  });

  it.each([
    ['{', 'not valid JSON'],
    ['[]', 'expected a JSON object'],
    ['null', 'expected a JSON object'],
    [text({ version: undefined }), '"version" must be a string'],
    [text({ serviceDomain: 5 }), '"serviceDomain" must be a string'],
    [text({ memberstackPublicKey: null }), '"memberstackPublicKey" must be a string'],
    [text({ backendBase: ' ' }), '"backendBase" must not be empty'],
    [text({ backendBase: 'www.service.test' }), '"backendBase" must be an absolute http(s)'],
    [text({ memberstackApiOrigin: 'file:///x' }), '"memberstackApiOrigin" must be an absolute'],
    [text({ buildFlavor: 'debug' }), '"buildFlavor" must be one of release, demo, test'],
    [text({ buildFlavor: undefined }), '"buildFlavor" must be one of'],
  ])('rejects %s: %s', (input, message) => {
    expect(() => parseBuildConfig(input, '/tmp/build.json')).toThrow(`/tmp/build.json: ${message}`);
  });
});

describe('buildConfig', () => {
  it('is the fake configuration when no file was given, and cannot be changed', () => {
    expect(buildConfig).toEqual(FAKE_BUILD_CONFIG);
    expect(buildConfig.backendBase).toMatch(/\.invalid$/);
    expect(Object.isFrozen(buildConfig)).toBe(true);
  });
});
