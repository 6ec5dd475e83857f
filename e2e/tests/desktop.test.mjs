// SPDX-License-Identifier: MIT
// The program on a desktop with a tray: the glyph follows the state, closing the window leaves it
// watching in the tray, and "Open window…" brings the window back as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startStandins } from '../../dev/standins.mjs';
import { clickTrayEntry, findTrayOwner, readTrayIconName, readTrayMenu, shownNotifications } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, leaveNoSession, signInByCode, startFresh, startWatching, waitFor } from '../lib/flows.mjs';
import { repoRoot, startProgram, trayHostForEveryProgram } from '../lib/program.mjs';
import { startTrayHost } from '../lib/tray-host.mjs';

const closeWindowTool = path.join(repoRoot, 'e2e', 'tools', 'close-window.py');

function visibleMainWindows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvella Auto-Downloader$'], {
      encoding: 'utf8',
    })
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

describe('on a desktop with a tray', () => {
  let tray;
  let standins;
  let program;
  let browser;
  let owner;
  let root;
  let local;

  const glyph = async (state) =>
    waitFor(async () => (await readTrayIconName(owner)).includes(`tray-${state}`), `the ${state} glyph`);

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(path.join(root, 'Storage', 'Inbox'), { recursive: true });
    // With CORVELLA_TRAY_HOST=1 the program comes with a host of its own; a second could not own the name.
    if (!trayHostForEveryProgram) tray = await startTrayHost();
    standins = await startStandins({ storageRoot: root, log: () => {} });
    program = await startProgram();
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

  it('shows a glyph for signed out, stopped and watching, read back over the bus', async () => {
    await glyph('signed-out');
    await signInByCode(browser);
    await glyph('stopped');
    await chooseFolders(browser, 'Inbox', local);
    await startWatching(browser);
    await glyph('watching');
  });

  it('keeps watching after the window is closed, and "Open window…" shows it as it was', async () => {
    const [window] = visibleMainWindows();
    assert.ok(window, 'the main window is on screen');
    execFileSync('python3', [closeWindowTool, window]);
    await waitFor(() => visibleMainWindows().length === 0, 'the window to hide');
    await waitFor(
      async () => (await shownNotifications()).some((note) => note.summary === 'Corvella keeps watching from the tray'),
      'the close notice',
    );

    // Dropped after the close: it still arrives.
    writeFileSync(path.join(root, 'Storage', 'Inbox', 'after-close.txt'), 'arrived while hidden\n');
    const arrived = path.join(local, 'after-close.txt');
    await waitFor(() => existsSync(arrived), 'the file dropped after the close', 40000);
    assert.equal(readFileSync(arrived, 'utf8'), 'arrived while hidden\n');

    const open = (await readTrayMenu(owner)).find((entry) => entry.label === 'Open window\u2026');
    await clickTrayEntry(owner, open.id);
    await waitFor(() => visibleMainWindows().length === 1, 'the window back on screen');
    await waitFor(async () => (await browser.$('p.figure').getText()) === '1', 'the count of 1 on the monitor');
    assert.ok((await bodyText(browser)).includes('after-close.txt'));
  });
});
