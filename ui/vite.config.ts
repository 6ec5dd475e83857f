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

// The page runs on Preact through its React compatibility layer: the same components on about an
// eighth of React's script, which the web process parses and keeps alive. The tests get the same
// aliases, so that they exercise what ships.
const REACT_ON_PREACT = [
  { find: /^react-dom\/test-utils$/, replacement: 'preact/test-utils' },
  { find: /^react-dom\/client$/, replacement: 'preact/compat/client' },
  { find: /^react-dom$/, replacement: 'preact/compat' },
  { find: /^react\/(jsx-runtime|jsx-dev-runtime)$/, replacement: 'preact/compat/$1' },
  { find: /^react$/, replacement: 'preact/compat' },
];

export default defineConfig(({ mode }) => ({
  base: '/',
  resolve: { alias: REACT_ON_PREACT },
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
    // Testing Library imports react-dom itself: its module build goes through the aliases too.
    alias: [
      {
        find: /^@testing-library\/react$/,
        replacement: '@testing-library/react/dist/@testing-library/react.esm.js',
      },
    ],
    server: { deps: { inline: [/@testing-library\/react/] } },
  },
}));
