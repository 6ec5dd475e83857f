// Vitest settings for the watch-poll benchmark, run from ui/ with `npm run bench`. The benchmark
// lives outside the page's project, so the project root is the repository.
import { fileURLToPath } from 'node:url';
import { FAKE_BUILD_CONFIG } from '../ui/platform/build-config.ts';

export default {
  root: fileURLToPath(new URL('..', import.meta.url)),
  define: { __CORVELLA_CONFIG__: JSON.stringify(FAKE_BUILD_CONFIG) },
  test: {
    environment: 'node',
    globals: true,
    benchmark: { include: ['bench/watch-poll.bench.ts'] },
  },
};
