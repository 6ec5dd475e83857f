// SPDX-License-Identifier: MIT
// The keyring keeps the session for the next start and nothing more: without its collection, a
// renewed session is used all the same, files keep arriving, and the user is told once.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startStandins } from '../../dev/standins.mjs';
import { dismissKeyringPrompts, keyringPrompts, removeDefaultCollection, restoreKeyring } from '../lib/keyring.mjs';
import { bodyText, chooseFolders, signInByCode, startFresh, startWatching, waitFor } from '../lib/flows.mjs';
import { startProgram } from '../lib/program.mjs';

const NOTICE =
  'Your sign-in could not be saved to the system keyring, so you will need to sign in again after a restart.';

describe('a keyring without its collection', () => {
  let root;
  let local;
  let standins;
  let program;
  let browser;

  const notices = () =>
    browser.execute(
      (text) => [...document.querySelectorAll('body *')].filter((element) => element.textContent === text).length,
      NOTICE,
    );
  const polled = (count) =>
    waitFor(
      async () =>
        (await bodyText(browser)).includes(
          `${count} ${count === 1 ? 'file' : 'files'} currently in watch folder`,
        ),
      `a poll that counts ${count}`,
      30000,
    );

  /**
   * A renewal forced by the storage server, then a new file. The keyring asks the user (in a
   * window) for a new collection to save the renewed session in; the file must arrive while it
   * asks. The user then closes the window, which fails the save.
   */
  async function renewAndDownload(name) {
    standins.expireTokens();
    writeFileSync(path.join(root, 'Storage', 'Inbox', name), `new: ${name}\n`);
    await waitFor(async () => (await keyringPrompts()).length > 0, 'the keyring prompt', 30000);
    await waitFor(() => existsSync(path.join(local, name)), `${name} on disk while the keyring asks`, 30000);
    assert.equal(await dismissKeyringPrompts(), 1);
  }

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(path.join(root, 'Storage', 'Inbox'), { recursive: true });
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'old.txt'), 'already here\n');
    standins = await startStandins({ storageRoot: root, log: () => {} });
    program = await startProgram();
    browser = program.browser;
    await startFresh(browser);
    await signInByCode(browser);
    await chooseFolders(browser, 'Inbox', local);
    await startWatching(browser);
    await polled(1);
  });

  after(async () => {
    await dismissKeyringPrompts();
    await program?.stop();
    await standins?.close();
    // The next test file finds the keyring as the harness made it.
    await restoreKeyring();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('keeps downloading with a renewed session it cannot save, and says so', async () => {
    await removeDefaultCollection();
    await renewAndDownload('first.txt');
    await waitFor(async () => (await notices()) === 1, 'the keyring notice');
    const text = await bodyText(browser);
    assert.ok(!text.includes('Failed downloads'), text);
    assert.ok(!text.includes('/org/freedesktop'), text);
  });

  it('does not say it again at the next renewal', async () => {
    // Leaving the screen puts the notice away; a second failed save must not bring it back.
    await browser.$('button=Edit settings').click();
    await startWatching(browser);
    assert.equal(await notices(), 0);
    await polled(2);
    await renewAndDownload('second.txt');
    // The save fails as the prompt closes; give its answer time to reach the page.
    await sleep(2000);
    assert.equal(await notices(), 0);
    assert.ok(!(await bodyText(browser)).includes('Failed downloads'));
  });
});
