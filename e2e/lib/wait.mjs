// SPDX-License-Identifier: MIT
// The one way the end-to-end tests wait: for a condition, never for time alone.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';

/** Resolves with the first truthy answer of `check` (which may be async); fails after `timeoutMs`. */
export async function waitFor(check, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await sleep(200);
  }
}
