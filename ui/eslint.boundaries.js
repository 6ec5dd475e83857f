// Keeps the core's handle behind ui/platform/index.ts: no other module may reach the injected
// global, the build-time constant or a file inside platform/ other than its public entry. Tests
// and the dev server's fake world may also use the fake core.

const HANDLE_MESSAGE = 'Reach the core only through the platform module (../platform).';

/** @param {string} allowed alternation of platform files that may be imported */
const platformImports = (allowed) => ({
  patterns: [
    {
      regex: `(^|/)platform/(?!(${allowed})(\\.tsx?)?$)`,
      message: 'Import the platform module only through its public entry (../platform).',
    },
  ],
});

/** @type {import('eslint').Linter.RulesRecord} */
const handleRules = {
  'no-restricted-globals': [
    'error',
    { name: '__corvellaCore', message: HANDLE_MESSAGE },
    { name: '__CORVELLA_CONFIG__', message: 'Use buildConfig from the platform module.' },
  ],
  'no-restricted-properties': [
    'error',
    ...['window', 'globalThis', 'self', 'top', 'parent'].map((object) => ({
      object,
      property: '__corvellaCore',
      message: HANDLE_MESSAGE,
    })),
  ],
  'no-restricted-syntax': [
    'error',
    {
      selector:
        "MemberExpression[property.name='__corvellaCore'], MemberExpression[property.value='__corvellaCore']",
      message: HANDLE_MESSAGE,
    },
  ],
};

const PAGE_FILES = ['**/*.{ts,tsx}'];
const OUTSIDE_PAGE = ['platform/**', '*.config.*', 'eslint.boundaries.*'];
const TEST_FILES = ['**/*.test.{ts,tsx}', 'test-setup.ts', 'dev/**'];

/** @type {import('eslint').Linter.Config[]} */
export default [
  {
    name: 'corvella/platform-boundary',
    files: PAGE_FILES,
    ignores: OUTSIDE_PAGE,
    rules: {
      ...handleRules,
      'no-restricted-imports': ['error', platformImports('index')],
    },
  },
  {
    name: 'corvella/platform-boundary-tests',
    files: TEST_FILES,
    ignores: OUTSIDE_PAGE,
    rules: {
      'no-restricted-imports': ['error', platformImports('index|fake')],
    },
  },
];
