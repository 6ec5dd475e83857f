// SPDX-License-Identifier: MIT
// A stand-in settings portal on the test's session bus (tools/settings-portal.py): the desktop's
// light or dark preference, switchable while the program runs.
import { startBusStandIn } from './bus-standin.mjs';

/** Starts the portal with `scheme` ('dark', 'light' or 'none'); set(scheme) switches it live. */
export async function startSettingsPortal(scheme) {
  const { child, stop } = await startBusStandIn('settings-portal.py', [scheme]);
  return {
    set: (next) => new Promise((resolve) => child.stdin.write(`${next}\n`, resolve)),
    stop: async () => {
      child.stdin.end();
      await stop();
    },
  };
}
