// SPDX-License-Identifier: MIT
// The whole road of a new file, on the real program against the stand-ins: sign in by code, choose
// the folders, start watching; files already there are left alone, a new one arrives byte for byte.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startStandins } from '../../dev/standins.mjs';
import { clickTrayEntry, findTrayOwner, readTrayMenu, readTrayTitle } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, signInByCode, startFresh, startWatching, waitFor } from '../lib/flows.mjs';
import { artifactsDir, startProgram, waitForPageReady } from '../lib/program.mjs';

describe('watching a folder', () => {
  let standins;
  let program;
  let browser;
  let root;
  let local;

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(path.join(root, 'Storage', 'Inbox'), { recursive: true });
    for (const name of ['one.txt', 'two.txt', 'three.txt']) {
      writeFileSync(path.join(root, 'Storage', 'Inbox', name), `already here: ${name}\n`);
    }
    standins = await startStandins({ storageRoot: root, log: () => {} });
    program = await startProgram();
    browser = program.browser;
    await startFresh(browser);
  });

  after(async () => {
    await program?.stop();
    await standins?.close();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('signs in by code and shows the setup screen at 1020 wide', async () => {
    assert.equal((await browser.execute(() => window.innerWidth)), 1020);
    await signInByCode(browser);
    await waitFor(async () => (await browser.execute(() => window.innerWidth)) === 1020, 'the setup width');
  });

  it('downloads a new file byte for byte and leaves the files that were there alone', async () => {
    await chooseFolders(browser, 'Inbox', local);
    await startWatching(browser);

    // Two heartbeats: the baseline and one poll. Nothing that was there may arrive.
    await sleep(11000);
    assert.deepEqual(readdirSync(local), []);

    const bytes = randomBytes(300 * 1024);
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'report.bin'), bytes);
    const arrived = path.join(local, 'report.bin');
    await waitFor(() => existsSync(arrived), 'the new file on disk', 30000);
    assert.ok(readFileSync(arrived).equals(bytes), 'the file arrived byte for byte');
    assert.deepEqual(readdirSync(local), ['report.bin']);

    await waitFor(async () => (await browser.$('p.figure').getText()) === '1', 'the count of 1');
    const owner = await findTrayOwner();
    await waitFor(async () => {
      const labels = (await readTrayMenu(owner)).map((entry) => entry.label);
      return labels.includes('Downloader: Active') && labels.includes('1 file downloaded this session');
    }, 'the tray status');
    assert.match(await readTrayTitle(owner), /Active \(1 downloaded\)/);
    const columns = await browser.execute(
      () => getComputedStyle(document.querySelector('.monitor__body')).gridTemplateColumns.split(' ').length,
    );
    assert.equal(columns, 2, 'the wide window shows the monitor in two columns');
    await browser.saveScreenshot(path.join(artifactsDir, 'monitor.png'));
  });

  it('shows a 404 as a titled failure row, and the tray\'s Stop watching returns to setup', async () => {
    standins.faults.addDownload({ kind: 'status', status: 404, path: '/Storage/Inbox/gone.bin', count: 20 });
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'gone.bin'), 'soon gone');
    await waitFor(async () => (await bodyText(browser)).includes('File not found'), 'the 404 row', 40000);
    assert.ok((await bodyText(browser)).includes('gone.bin'));
    assert.equal(existsSync(path.join(local, 'gone.bin')), false);

    const owner = await findTrayOwner();
    const stop = (await readTrayMenu(owner)).find((entry) => entry.label === 'Stop watching');
    assert.ok(stop, 'the tray offers Stop watching while watching');
    await clickTrayEntry(owner, stop.id);
    await waitFor(async () => (await bodyText(browser)).includes('Start watching'), 'the setup screen again');
    await waitFor(async () => {
      const labels = (await readTrayMenu(owner)).map((entry) => entry.label);
      return labels.includes('Downloader: Stopped') && !labels.includes('Stop watching');
    }, 'the tray to say Stopped');
  });

  it('resumes watching after a restart, and without the services waits for the network', async () => {
    await startWatching(browser);
    await program.stop();

    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
    await waitFor(async () => (await bodyText(browser)).includes('Files downloaded today'), 'watching again');
    assert.ok((await bodyText(browser)).includes('/Storage/Inbox'));
    await program.stop();

    await standins.close();
    standins = undefined;
    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
    await waitFor(
      async () => (await bodyText(browser)).includes('Waiting for the network…'),
      'the wait for the network',
      40000,
    );
    assert.ok(!(await browser.$('#email').isExisting()), 'still signed in');
  });
});
