// SPDX-License-Identifier: MIT
// The session bus as the tests reach it: through gdbus, as a desktop component would.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

export const run = promisify(execFile);

/** Calls `method` of the object at `objectPath` of `dest` on the session bus; answers gdbus's text. */
export async function busCall(dest, objectPath, method, ...args) {
  const command = ['call', '--session', '--dest', dest, '--object-path', objectPath];
  const { stdout } = await run('gdbus', [...command, '--method', method, '--', ...args]);
  return stdout.trim();
}
