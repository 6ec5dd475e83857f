// SPDX-License-Identifier: MIT
// What the program keeps on the user's disk: its data folder is the user's alone whatever the
// umask, also where an earlier version left it open, and the membership token leaves the disk when
// the user signs out, not when the program ends.
import assert from 'node:assert/strict';
import { chmodSync, lstatSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import { signInByCode, waitFor } from '../lib/flows.mjs';
import { busName } from '../lib/program.mjs';
import { signedInProgram } from '../lib/session.mjs';

const dataFolder = path.join(process.env.XDG_DATA_HOME ?? path.join(os.homedir(), '.local', 'share'), busName);

/** Every entry under `folder`, links not followed: [path, stat]. */
function entriesUnder(folder) {
  const out = [];
  const walk = (at) => {
    for (const name of readdirSync(at)) {
      const entry = path.join(at, name);
      const info = lstatSync(entry);
      out.push([entry, info]);
      if (info.isDirectory()) walk(entry);
    }
  };
  walk(folder);
  return out;
}

/** Files under the data folder whose bytes hold `text` (as UTF-8 or UTF-16, as storage keeps it). */
function filesHolding(text) {
  const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  return entriesUnder(dataFolder)
    .filter(([, info]) => info.isFile())
    .map(([file]) => file)
    .filter((file) => {
      const bytes = readFileSync(file);
      return needles.some((needle) => bytes.includes(needle));
    });
}

describe('the data folder', () => {
  let oldUmask;
  const app = signedInProgram({
    signIn: false,
    beforeStart: () => {
      // An install of an earlier version: the folder and a file in it readable by everyone.
      mkdirSync(dataFolder, { recursive: true });
      chmodSync(dataFolder, 0o755);
      writeFileSync(path.join(dataFolder, 'left-by-an-older-version.json'), '{}', { mode: 0o644 });
      chmodSync(path.join(dataFolder, 'left-by-an-older-version.json'), 0o644);
      oldUmask = process.umask(0o022); // the program inherits it through the driver
    },
  });
  after(() => {
    if (oldUmask !== undefined) process.umask(oldUmask);
  });

  it('is owner-only, with everything in it, under umask 022', async () => {
    await signInByCode(app.browser);
    const entries = [[dataFolder, lstatSync(dataFolder)], ...entriesUnder(dataFolder)];
    assert.ok(entries.some(([, info]) => info.isFile()), 'the program keeps files there');
    const open = entries
      .filter(([, info]) => !info.isSymbolicLink())
      .filter(([, info]) => (info.mode & 0o077) !== 0)
      .map(([entry, info]) => `${entry} ${(info.mode & 0o777).toString(8)}`);
    assert.deepEqual(open, []);
  });

  it('holds no membership token once the user has signed out, and keeps the start-at-login choice', async () => {
    const token = await app.browser.execute(() => localStorage.getItem('_ms-mid'));
    assert.ok(typeof token === 'string' && token.length > 8, `a membership token while signed in: ${token}`);
    // The engine writes its storage on its own schedule: only a token that reached the disk shows
    // that the sign-out takes it away again.
    await waitFor(() => filesHolding(token).length > 0, 'the token written to the disk', 15000);
    // As the setup screen's box leaves it once the user has chosen.
    await app.browser.execute(() => localStorage.setItem('corvella.startAtLogin.chosen', 'yes'));

    await app.browser.$("//button[normalize-space()='Sign out']").click();
    await app.browser.$('#email').waitForExist({ timeout: 15000 });
    assert.equal(await app.browser.execute(() => localStorage.getItem('_ms-mid')), null);
    assert.equal(await app.browser.execute(() => localStorage.getItem('corvella.startAtLogin.chosen')), 'yes');
    // The sign-out answers once the engine has removed its files: nothing to wait for.
    assert.deepEqual(filesHolding(token), []);
  });
});
