// SPDX-License-Identifier: MIT
// The program on a desktop with a tray: the glyph follows the state, closing the window leaves it
// watching in the tray, and "Open window…" brings the window back as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';

import { clickTrayEntry, readTrayIconName, readTrayMenu, shownNotifications } from '../lib/desktop.mjs';
import { bodyText, chooseFolders, signInByCode, startWatching, waitFor } from '../lib/flows.mjs';
import { repoRoot } from '../lib/program.mjs';
import { signedInProgram } from '../lib/session.mjs';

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
  // Signed out at first: the glyphs of every state are the test.
  const app = signedInProgram({ tray: true, signIn: false });

  const glyph = async (state) =>
    waitFor(async () => (await readTrayIconName(app.trayOwner)).includes(`tray-${state}`), `the ${state} glyph`);

  it('shows a glyph for signed out, stopped and watching, read back over the bus', async () => {
    await glyph('signed-out');
    await signInByCode(app.browser);
    await glyph('stopped');
    await chooseFolders(app.browser, 'Inbox', app.local);
    const from = app.logMark();
    await startWatching(app.browser);
    await glyph('watching');
    // What the first listing finds is there from the start: the next test's file comes after it.
    await app.listings(1, { from });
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
    app.drop('after-close.txt', 'arrived while hidden\n');
    const arrived = app.arrived('after-close.txt');
    await waitFor(() => existsSync(arrived), 'the file dropped after the close', 40000);
    assert.equal(readFileSync(arrived, 'utf8'), 'arrived while hidden\n');

    const open = (await readTrayMenu(app.trayOwner)).find((entry) => entry.label === 'Open window\u2026');
    await clickTrayEntry(app.trayOwner, open.id);
    await waitFor(() => visibleMainWindows().length === 1, 'the window back on screen');
    await waitFor(async () => (await app.browser.$('p.figure').getText()) === '1', 'the count of 1 on the monitor');
    assert.ok((await bodyText(app.browser)).includes('after-close.txt'));
  });
});
