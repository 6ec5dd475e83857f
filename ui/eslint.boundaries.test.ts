// @vitest-environment node
import { ESLint } from 'eslint';
import tseslint from 'typescript-eslint';
import { describe, expect, it } from 'vitest';
import boundaries from './eslint.boundaries.js';

const eslint = new ESLint({
  cwd: import.meta.dirname,
  overrideConfigFile: true,
  overrideConfig: [
    { files: ['**/*.{ts,tsx}'], languageOptions: { parser: tseslint.parser } },
    ...boundaries,
  ],
});

async function rulesHit(file: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: file });
  expect(result?.messages.filter((m) => m.fatal)).toEqual([]);
  return (result?.messages ?? []).map((m) => m.ruleId ?? '');
}

describe('the platform boundary', () => {
  it.each([
    ['session/store.ts', "import { invoke } from '../platform';"],
    ['session/store.ts', "import { invoke } from '../platform/index';"],
    ['screens/Login.tsx', "import { invoke } from '../platform/index.ts';"],
    ['session/store.test.ts', "import { installFakeCore } from '../platform/fake';"],
    ['dev/fake-world.ts', "import { FakeCore } from '../platform/fake';"],
    ['platform/core.ts', 'export const b = () => window.__corvellaCore;'],
    ['platform/index.ts', "export { currentBridge } from './bridge';"],
    ['vite.config.ts', "import { parseBuildConfig } from './platform/build-config.ts';"],
  ])('lets %s use: %s', async (file, code) => {
    expect(await rulesHit(file, code)).toEqual([]);
  });

  it.each([
    ['session/store.ts', "import { currentBridge } from '../platform/bridge';", 'imports'],
    ['watch/engine.ts', "import { FakeCore } from '../platform/fake';", 'imports'],
    ['app/App.tsx', "import type { CoreEvents } from '../platform/contract.ts';", 'imports'],
    ['storage/client.test.ts', "import { currentBridge } from '../platform/bridge';", 'imports'],
    ['dev/fake-world.ts', "import { currentBridge } from '../platform/bridge';", 'imports'],
    ['dev/main.ts', 'export const core = window.__corvellaCore;', 'properties'],
    ['main.tsx', "import { buildConfig } from './platform/config';", 'imports'],
    ['session/store.ts', 'export const core = window.__corvellaCore;', 'properties'],
    ['session/store.ts', 'export const core = globalThis.__corvellaCore;', 'properties'],
    ['session/store.ts', "export const core = window['__corvellaCore'];", 'properties'],
    ['session/store.ts', 'const w = window; export const core = w.__corvellaCore;', 'syntax'],
    ['session/store.ts', 'export const core = __corvellaCore;', 'globals'],
    ['session/store.ts', 'export const config = __CORVELLA_CONFIG__;', 'globals'],
    ['screens/Login.test.tsx', 'export const core = window.__corvellaCore;', 'properties'],
  ])('stops %s from: %s', async (file, code, rule) => {
    expect(await rulesHit(file, code)).toContain(`no-restricted-${rule}`);
  });
});
