// SPDX-License-Identifier: MIT
// The private keyring that scripts/headless.sh starts, seen from a test: its default collection
// removed and restored, and the prompts that the keyring shows on the display answered as a user
// who does not want to deal with them (the window closed).
import { execFile } from 'node:child_process';
import path from 'node:path';

import { busCall, run } from './bus.mjs';
import { repoRoot } from './program.mjs';

const closeWindowTool = path.join(repoRoot, 'e2e', 'tools', 'close-window.py');

function secretsCall(objectPath, method, ...args) {
  return busCall('org.freedesktop.secrets', objectPath, `org.freedesktop.Secret.${method}`, ...args);
}

/** Deletes the collection behind the "default" alias, as a user may do in a keyring manager. */
export async function removeDefaultCollection() {
  const answer = await secretsCall('/org/freedesktop/secrets', 'Service.ReadAlias', 'default');
  const collection = /objectpath '([^']+)'/.exec(answer)?.[1];
  if (collection === undefined || collection === '/') throw new Error(`no default collection: ${answer}`);
  await secretsCall(collection, 'Collection.Delete');
}

/** A fresh keyring daemon with an unlocked default collection again, as the harness started it. */
export async function restoreKeyring() {
  await new Promise((resolve, reject) => {
    const child = execFile('gnome-keyring-daemon', ['--replace', '--unlock', '--components=secrets'], (error) =>
      error ? reject(error) : resolve(),
    );
    child.stdin.end('\n');
  });
}

/** The keyring's prompt windows now on the display. */
export async function keyringPrompts() {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--class', 'gcr-prompter']);
    return stdout.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

/** Closes every keyring prompt on the display; answers how many there were. */
export async function dismissKeyringPrompts() {
  const windows = await keyringPrompts();
  for (const window of windows) await run('python3', [closeWindowTool, window]);
  return windows.length;
}
