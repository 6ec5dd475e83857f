// The page as the program shows it, against the fake world instead of the core. The world is in
// place before the page's own entry runs, as the core's handle is in the program.

import { FakeWorld, worldScreenFrom } from './fake-world';

declare global {
  interface Window {
    /** The running world, for a look or a nudge from the console: `fakeWorld.uploadNext()`. */
    fakeWorld?: FakeWorld;
  }
}

window.fakeWorld = new FakeWorld({ screen: worldScreenFrom(window.location.search) }).install();
await import('../main');
