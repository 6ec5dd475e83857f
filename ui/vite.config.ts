/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import { FAKE_BUILD_CONFIG, parseBuildConfig, type BuildConfig } from './platform/build-config.ts';

// CMake writes the configuration file and names it in CORVELLA_BUILD_CONFIG. Without it (plain
// builds, the dev server) the page gets fake values that point nowhere real; unit tests always
// get them, so that no test can depend on, or reach, a real service.
function loadBuildConfig(mode: string): BuildConfig {
  const file = process.env.CORVELLA_BUILD_CONFIG;
  if (mode === 'test' || file === undefined || file === '') return FAKE_BUILD_CONFIG;
  const path = resolve(file);
  return parseBuildConfig(readFileSync(path, 'utf8'), path);
}

export default defineConfig(({ mode }) => ({
  base: '/',
  publicDir: '../icons/web',
  build: {
    rollupOptions: {
      // The sign-in window shows this page of ours when a provider page cannot load.
      input: {
        index: resolve(import.meta.dirname, 'index.html'),
        'signin-offline': resolve(import.meta.dirname, 'signin-offline.html'),
      },
    },
  },
  define: {
    __CORVELLA_CONFIG__: JSON.stringify(loadBuildConfig(mode)),
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./test-setup.ts'],
    restoreMocks: true,
  },
}));
