// SPDX-License-Identifier: MIT
// Watching on the real program against the stand-ins: files in subfolders come only when the user
// asks for subfolders, and they land in the same folders locally; while the services cannot be
// reached the monitor says so in one line and the tray waits, without failure rows, and both clear
// by themselves when the services return.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startStandins } from '../../dev/standins.mjs';
import { trayStatusLabel } from '../lib/desktop.mjs';
import {
  bodyText,
  chooseFolders,
  leaveNoSession,
  signInByCode,
  startFresh,
  startWatching,
  waitFor,
} from '../lib/flows.mjs';
import { startProgram } from '../lib/program.mjs';

const OUTAGE_LINE = 'Cannot reach Corvella — trying again every 5 seconds';
const INBOX_LISTING = `dirs?path=${encodeURIComponent('/Storage/Inbox')}`;

describe('subfolders and outages while watching', () => {
  let root;
  let local;
  let standins;
  let program;
  let browser;
  const inbox = (...parts) => path.join(root, 'Storage', 'Inbox', ...parts);
  const drop = (relative, text) => {
    mkdirSync(path.dirname(inbox(relative)), { recursive: true });
    writeFileSync(inbox(relative), text);
  };
  // The same secret across restarts of the stand-ins, as a real service keeps its sign-ins.
  const up = () => startStandins({ storageRoot: root, memberSecret: 'watch-tree-test', log: () => {} });

  /** Waits until the program has listed the watch folder `count` more times after now. */
  async function listings(count) {
    const from = standins.requestLog.since(0).at(-1)?.seq ?? 0;
    await waitFor(
      () =>
        standins.requestLog.since(from).filter((entry) => entry.url.includes(INBOX_LISTING) && entry.status === 200)
          .length >= count,
      `${count} listings of the watch folder`,
      30000,
    );
  }

  async function stopWatching() {
    await (await browser.$('button=Stop watching')).click();
    await waitFor(async () => (await bodyText(browser)).includes('Start watching'), 'the setup screen');
  }

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(inbox(), { recursive: true });
    standins = await up();
    program = await startProgram();
    browser = program.browser;
    await startFresh(browser);
    await signInByCode(browser);
    await chooseFolders(browser, 'Inbox', local);
  });

  after(async () => {
    await leaveNoSession(browser);
    await program?.stop();
    await standins?.close();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('leaves files in subfolders alone while subfolders are off', async () => {
    await startWatching(browser);
    await listings(1);
    drop('sub/below.txt', 'below the watch folder\n');
    drop('top.txt', 'in the watch folder\n');
    await waitFor(() => existsSync(path.join(local, 'top.txt')), 'the file of the watch folder', 30000);
    // Two more polls after the one that fetched the top file.
    await listings(2);
    assert.equal(existsSync(path.join(local, 'sub')), false, 'no local subfolder');
    assert.equal(existsSync(path.join(local, 'below.txt')), false, 'nothing of the subfolder');
    await stopWatching();
  });

  it('fetches a new file of a subfolder into the same folder locally when subfolders are on', async () => {
    await (await browser.$('label*=Include subfolders')).click();
    await startWatching(browser);
    await listings(1);
    drop('sub/deep/new.txt', 'two levels down\n');
    const arrived = path.join(local, 'sub', 'deep', 'new.txt');
    await waitFor(() => existsSync(arrived), 'the file of the subfolder', 30000);
    assert.equal(readFileSync(arrived, 'utf8'), 'two levels down\n');
    assert.match(await bodyText(browser), /3 file\(s\) currently in watch folder/);
  });

  it('says in one line that the services cannot be reached, and waits in the tray', async () => {
    await standins.close();
    standins = undefined;
    await waitFor(async () => (await bodyText(browser)).includes(OUTAGE_LINE), 'the waiting line', 30000);
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Waiting for network', 'the tray to wait');
    // Nothing answers now, so there is no request log to wait on: a few heartbeats' time, in
    // which every poll fails and none of them may leave a row.
    await new Promise((resolve) => setTimeout(resolve, 12000));
    const text = await bodyText(browser);
    assert.equal((text.match(/Cannot reach Corvella/g) ?? []).length, 1, text);
    assert.ok(!text.includes('Failed downloads'), text);
    await (await browser.$('summary=Details')).click();
    assert.match(await bodyText(browser), /could not connect|Waiting for the network/);
  });

  it('clears the line and the tray by itself when the services return', async () => {
    standins = await up();
    await waitFor(async () => !(await bodyText(browser)).includes(OUTAGE_LINE), 'the line gone', 60000);
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Active', 'the tray active again', 60000);
    assert.ok(!(await bodyText(browser)).includes('Failed downloads'));
    drop('after.txt', 'after the outage\n');
    await waitFor(() => existsSync(path.join(local, 'after.txt')), 'a file after the outage', 30000);
  });
});
