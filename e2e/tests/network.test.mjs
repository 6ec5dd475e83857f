// SPDX-License-Identifier: MIT
// A start before the network is up: the program keeps its session and waits, then watches again by
// itself once the services answer; a backend that refuses the session still signs out.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startStandins } from '../../dev/standins.mjs';
import { trayStatusLabel } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, signInByCode, startFresh, startWatching, waitFor } from '../lib/flows.mjs';
import { startProgram, waitForPageReady } from '../lib/program.mjs';

const WAITING = 'Waiting for the network…';

describe('a late network', () => {
  let root;
  let local;
  let standins;
  let program;
  let browser;
  // The same secret across restarts of the stand-ins, as a real service keeps its sign-ins.
  const up = () => startStandins({ storageRoot: root, memberSecret: 'network-test', log: () => {} });
  const restart = async () => {
    await program.stop();
    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
  };

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(path.join(root, 'Storage', 'Inbox'), { recursive: true });
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'old.txt'), 'already here\n');
    standins = await up();
    program = await startProgram();
    browser = program.browser;
    await startFresh(browser);
    await signInByCode(browser);
    await chooseFolders(browser, 'Inbox', local);
    await startWatching(browser);
  });

  after(async () => {
    await program?.stop();
    await standins?.close();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('started with the services down, keeps the session and waits for the network', async () => {
    await standins.close();
    standins = undefined;
    await restart();
    await waitFor(async () => (await bodyText(browser)).includes(WAITING), 'the wait for the network', 30000);
    const text = await bodyText(browser);
    assert.ok(!text.includes('Signed in as'), 'the wait stands in place of the signed-in line');
    assert.ok(text.includes('/Storage/Inbox'), 'the monitor, still watching');
    assert.equal(await browser.$('#email').isExisting(), false, 'no login screen');
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Waiting for network', 'the tray to wait');
  });

  it('watches again by itself once the services are back', async () => {
    // On loopback the network monitor sees no change when the stand-ins return, so the retry
    // pauses alone bring the session back: after an outage this short the next retry (5, 15 or
    // 35 s after the failed start) falls well within the minute.
    standins = await up();
    const back = Date.now();
    await waitFor(async () => (await bodyText(browser)).includes('Signed in as'), 'the session back', 60000);
    console.log(`# the session came back ${Math.round((Date.now() - back) / 1000)} s after the services`);
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Active', 'the tray active again');

    // A poll after the first listing counts the file that was there; only then is "new" new.
    await waitFor(
      async () => (await bodyText(browser)).includes('1 file currently in watch folder'),
      'a poll of the folder',
      30000,
    );
    const bytes = randomBytes(64 * 1024);
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'after-outage.bin'), bytes);
    const arrived = path.join(local, 'after-outage.bin');
    await waitFor(() => existsSync(arrived), 'the new file on disk', 30000);
    await waitFor(() => readFileSync(arrived).equals(bytes), 'the whole file', 10000);
  });

  it('signs out when the backend refuses the session at the next start', async () => {
    standins.expireTokens({ membership: true });
    await restart();
    await browser.$('#email').waitForExist({ timeout: 30000 });
    await waitFor(
      async () => (await bodyText(browser)).includes('We lost connection, please log back in'),
      'the sign-out told on the login screen',
    );
    assert.ok(!(await bodyText(browser)).includes(WAITING));
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Not signed in', 'the tray signed out');
  });
});
