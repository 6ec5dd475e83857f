// SPDX-License-Identifier: MIT
// The tray drives watching: "Start watching" with the saved settings, a pause that the tray's
// status line dates and that ends by itself (shortened by the test build's switch), and a file
// dropped during the pause that arrives once it is over.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { describe, it } from 'node:test';

import { clickTrayEntry, readTrayMenu, readTrayTitle } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, signInByCode, waitFor } from '../lib/flows.mjs';
import { signedInProgram } from '../lib/session.mjs';

const PAUSE_MS = 6000;

describe('the tray drives watching', () => {
  // Signed out at first: the tray's entry waits for the sign-in and the saved settings.
  const app = signedInProgram({ tray: true, signIn: false, args: [`--test-pause-ms=${PAUSE_MS}`] });

  const labels = async () => (await readTrayMenu(app.trayOwner)).map((entry) => entry.label);
  const click = async (label) => {
    const entry = (await readTrayMenu(app.trayOwner)).find((item) => item.label === label);
    assert.ok(entry, `the tray offers "${label}"`);
    assert.ok(entry.enabled, `"${label}" can be chosen`);
    await clickTrayEntry(app.trayOwner, entry.id);
  };

  it('starts watching from the tray with the saved settings', async () => {
    await signInByCode(app.browser);
    await waitFor(async () => (await labels()).includes('Start watching'), '"Start watching" in the tray');
    // Nothing saved yet: the entry waits for a local folder.
    const early = (await readTrayMenu(app.trayOwner)).find((item) => item.label === 'Start watching');
    assert.equal(early.enabled, false);

    await chooseFolders(app.browser, 'Inbox', app.local);
    await (await app.browser.$('button=Save settings')).click();
    await waitFor(
      async () => (await readTrayMenu(app.trayOwner)).some((item) => item.label === 'Start watching' && item.enabled),
      '"Start watching" enabled once the settings are saved',
    );
    await click('Start watching');
    await waitFor(async () => (await labels()).includes('Downloader: Active'), 'the tray to say Active');
    await waitFor(async () => (await bodyText(app.browser)).includes('Files downloaded today'), 'the monitor');
  });

  it('pauses, says until when, and watches again by itself', async () => {
    await click('Pause for 1 hour');
    await waitFor(
      async () => (await labels()).some((label) => /^Downloader: Paused until \d\d:\d\d$/.test(label)),
      'the tray to say until when it is paused',
    );
    assert.match(await readTrayTitle(app.trayOwner), /Paused until \d\d:\d\d$/);
    assert.ok((await labels()).includes('Resume watching'));

    // A file dropped during the pause waits for its end and is not skipped.
    app.drop('during-pause.txt', 'held back\n');
    await waitFor(async () => (await labels()).includes('Downloader: Active'), 'the pause to end by itself', 30000);
    await waitFor(() => existsSync(app.arrived('during-pause.txt')), 'the file after the pause', 40000);
    await waitFor(async () => (await bodyText(app.browser)).includes('during-pause.txt'), 'the file in the recent list');
  });
});
