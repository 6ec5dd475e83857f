// SPDX-License-Identifier: MIT
// A stand-in tray host on the test's session bus (tools/tray-host.py). Start it before the
// program for "a panel with a tray"; leave it out for "no tray host".
import { startBusStandIn } from './bus-standin.mjs';

/** Starts the tray host; resolves with stop() once it owns the watcher's name. */
export async function startTrayHost() {
  const { stop } = await startBusStandIn('tray-host.py');
  return { stop };
}
