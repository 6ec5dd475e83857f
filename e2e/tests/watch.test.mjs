// SPDX-License-Identifier: MIT
// The whole road of a new file, on the real program against the stand-ins: sign in by code, choose
// the folders, start watching; files already there are left alone, a new one arrives byte for byte.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';

import { clickTrayEntry, findTrayOwner, readTrayMenu, readTrayTitle } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, signInByCode, startWatching, waitFor } from '../lib/flows.mjs';
import { artifactsDir } from '../lib/program.mjs';
import { signedInProgram } from '../lib/session.mjs';

describe('watching a folder', () => {
  // Signed out at first: the window's size before and after the sign-in is a test.
  const app = signedInProgram({
    signIn: false,
    files: Object.fromEntries(['one.txt', 'two.txt', 'three.txt'].map((name) => [`Inbox/${name}`, `already here: ${name}\n`])),
  });

  it('signs in by code and shows the setup screen at 1020 wide', async () => {
    assert.equal((await app.browser.execute(() => window.innerWidth)), 1020);
    await signInByCode(app.browser);
    await waitFor(async () => (await app.browser.execute(() => window.innerWidth)) === 1020, 'the setup width');
  });

  it('downloads a new file byte for byte and leaves the files that were there alone', async () => {
    const from = app.logMark();
    await chooseFolders(app.browser, 'Inbox', app.local);
    await startWatching(app.browser);

    // The baseline and one poll: nothing that was there may arrive.
    await app.listings(2, { from });
    assert.deepEqual(readdirSync(app.local), []);

    const bytes = randomBytes(300 * 1024);
    app.drop('report.bin', bytes);
    const arrived = app.arrived('report.bin');
    await waitFor(() => existsSync(arrived), 'the new file on disk', 30000);
    assert.ok(readFileSync(arrived).equals(bytes), 'the file arrived byte for byte');
    assert.deepEqual(readdirSync(app.local), ['report.bin']);

    await waitFor(async () => (await app.browser.$('p.figure').getText()) === '1', 'the count of 1');
    const owner = await findTrayOwner();
    await waitFor(async () => {
      const labels = (await readTrayMenu(owner)).map((entry) => entry.label);
      return labels.includes('Downloader: Active') && labels.includes('1 file downloaded this session');
    }, 'the tray status');
    assert.match(await readTrayTitle(owner), /Active \(1 downloaded\)/);
    const columns = await app.browser.execute(
      () => getComputedStyle(document.querySelector('.monitor__body')).gridTemplateColumns.split(' ').length,
    );
    assert.equal(columns, 2, 'the wide window shows the monitor in two columns');
    await app.browser.saveScreenshot(path.join(artifactsDir, 'monitor.png'));
  });

  it('shows a 404 as a titled failure row, and the tray\'s Stop watching returns to setup', async () => {
    app.standins.faults.addDownload({ kind: 'status', status: 404, path: '/Storage/Inbox/gone.bin', count: 20 });
    app.drop('gone.bin', 'soon gone');
    await waitFor(async () => (await bodyText(app.browser)).includes('File not found'), 'the 404 row', 40000);
    assert.ok((await bodyText(app.browser)).includes('gone.bin'));
    assert.equal(existsSync(app.arrived('gone.bin')), false);

    const owner = await findTrayOwner();
    const stop = (await readTrayMenu(owner)).find((entry) => entry.label === 'Stop watching');
    assert.ok(stop, 'the tray offers Stop watching while watching');
    await clickTrayEntry(owner, stop.id);
    await waitFor(async () => (await bodyText(app.browser)).includes('Start watching'), 'the setup screen again');
    await waitFor(async () => {
      const labels = (await readTrayMenu(owner)).map((entry) => entry.label);
      return labels.includes('Downloader: Stopped') && !labels.includes('Stop watching');
    }, 'the tray to say Stopped');
  });

  it('resumes watching after a restart, and without the services waits for the network', async () => {
    await startWatching(app.browser);
    await app.restartProgram();
    await waitFor(async () => (await bodyText(app.browser)).includes('Files downloaded today'), 'watching again');
    assert.ok((await bodyText(app.browser)).includes('/Storage/Inbox'));
    await app.program.stop();
    await app.stopStandins();
    await app.startProgram();
    await waitFor(
      async () => (await bodyText(app.browser)).includes('Waiting for the network…'),
      'the wait for the network',
      40000,
    );
    assert.ok(!(await app.browser.$('#email').isExisting()), 'still signed in');
  });
});
