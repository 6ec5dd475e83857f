// The page as the program shows it, against the fake world instead of the core. The world is in
// place before the page's own entry runs, as the core's handle is in the program.

import { FakeWorld, worldScreenFrom } from './fake-world';

const world = new FakeWorld({ screen: worldScreenFrom(window.location.search) }).install();
// For a look or a nudge from the browser's console: `fakeWorld.uploadNext()`. Left untyped on
// purpose, so that no page module can come to rely on it.
Object.assign(window, { fakeWorld: world });
await import('../main');
