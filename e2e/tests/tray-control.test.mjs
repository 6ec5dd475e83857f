// SPDX-License-Identifier: MIT
// The tray drives watching: "Start watching" with the saved settings, a pause that the tray's
// status line dates and that ends by itself (shortened by the test build's switch), and a file
// dropped during the pause that arrives once it is over.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startStandins } from '../../dev/standins.mjs';
import { clickTrayEntry, findTrayOwner, readTrayMenu, readTrayTitle } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, leaveNoSession, signInByCode, startFresh, waitFor } from '../lib/flows.mjs';
import { startProgram, trayHostForEveryProgram } from '../lib/program.mjs';
import { startTrayHost } from '../lib/tray-host.mjs';

const PAUSE_MS = 6000;

describe('the tray drives watching', () => {
  let tray;
  let standins;
  let program;
  let browser;
  let owner;
  let root;
  let local;

  const labels = async () => (await readTrayMenu(owner)).map((entry) => entry.label);
  const click = async (label) => {
    const entry = (await readTrayMenu(owner)).find((item) => item.label === label);
    assert.ok(entry, `the tray offers "${label}"`);
    assert.ok(entry.enabled, `"${label}" can be chosen`);
    await clickTrayEntry(owner, entry.id);
  };

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(path.join(root, 'Storage', 'Inbox'), { recursive: true });
    if (!trayHostForEveryProgram) tray = await startTrayHost();
    standins = await startStandins({ storageRoot: root, log: () => {} });
    program = await startProgram({ args: [`--test-pause-ms=${PAUSE_MS}`] });
    browser = program.browser;
    await startFresh(browser);
    owner = await findTrayOwner();
  });

  after(async () => {
    await leaveNoSession(browser);
    await program?.stop();
    await standins?.close();
    await tray?.stop();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('starts watching from the tray with the saved settings', async () => {
    await signInByCode(browser);
    await waitFor(async () => (await labels()).includes('Start watching'), '"Start watching" in the tray');
    // Nothing saved yet: the entry waits for a local folder.
    const early = (await readTrayMenu(owner)).find((item) => item.label === 'Start watching');
    assert.equal(early.enabled, false);

    await chooseFolders(browser, 'Inbox', local);
    await (await browser.$('button=Save settings')).click();
    await waitFor(
      async () => (await readTrayMenu(owner)).some((item) => item.label === 'Start watching' && item.enabled),
      '"Start watching" enabled once the settings are saved',
    );
    await click('Start watching');
    await waitFor(async () => (await labels()).includes('Downloader: Active'), 'the tray to say Active');
    await waitFor(async () => (await bodyText(browser)).includes('Files downloaded today'), 'the monitor');
  });

  it('pauses, says until when, and watches again by itself', async () => {
    await click('Pause for 1 hour');
    await waitFor(
      async () => (await labels()).some((label) => /^Downloader: Paused until \d\d:\d\d$/.test(label)),
      'the tray to say until when it is paused',
    );
    assert.match(await readTrayTitle(owner), /Paused until \d\d:\d\d$/);
    assert.ok((await labels()).includes('Resume watching'));

    // A file dropped during the pause waits for its end and is not skipped.
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'during-pause.txt'), 'held back\n');
    await waitFor(async () => (await labels()).includes('Downloader: Active'), 'the pause to end by itself', 30000);
    await waitFor(() => existsSync(path.join(local, 'during-pause.txt')), 'the file after the pause', 40000);
    await waitFor(async () => (await bodyText(browser)).includes('during-pause.txt'), 'the file in the recent list');
  });
});
