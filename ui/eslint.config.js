import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import { defineConfig, globalIgnores } from 'eslint/config';
import boundaries from './eslint.boundaries.js';

export default defineConfig(
  globalIgnores(['dist', 'node_modules']),
  {
    files: ['**/*.{ts,tsx,js}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      ecmaVersion: 2022,
      globals: globals.browser,
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
  },
  {
    files: ['**/*.tsx', '**/*.ts'],
    ignores: ['*.config.*', 'eslint.boundaries.*'],
    extends: [reactHooks.configs.flat['recommended-latest']],
  },
  {
    files: ['*.config.{ts,js}', 'eslint.boundaries.*'],
    languageOptions: { globals: globals.node },
  },
  ...boundaries,
);
