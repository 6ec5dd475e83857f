// SPDX-License-Identifier: MIT
// Google sign-in in the core's sign-in window, against the membership stand-in: the page starts
// it, the window shows the provider login, a user picks the demo account there (keyboard through
// the X server, as a person would), and the page gets exactly one result and the token. A second
// run closes the window instead.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startStandins } from '../../dev/standins.mjs';
import { startFresh, waitFor } from '../lib/flows.mjs';
import { artifactsDir, repoRoot, startProgram } from '../lib/program.mjs';

const closeWindowTool = path.join(repoRoot, 'e2e', 'tools', 'close-window.py');
const addressLineTool = path.join(repoRoot, 'e2e', 'tools', 'address-line.py');

function visibleSignInWindows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Sign in$'], {
      encoding: 'utf8',
    })
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}


/** Counts the core's sign-in events in the page from now on. */
function recordSignInEvents(browser) {
  return browser.execute(() => {
    window.__signInEvents = { messages: [], cancelled: 0 };
    window.__corvellaCore.listen('memberstack-oauth-message', (payload) => {
      window.__signInEvents.messages.push(payload);
    });
    window.__corvellaCore.listen('memberstack-oauth-cancelled', () => {
      window.__signInEvents.cancelled += 1;
    });
  });
}

const signInEvents = (browser) => browser.execute(() => window.__signInEvents);

/** The sign-in window's address line as a screen reader reads it; null while it is not there. */
function readAddressLine() {
  try {
    return JSON.parse(execFileSync(addressLineTool, ['Sign in'], { encoding: 'utf8' }));
  } catch {
    return null;
  }
}

/**
 * Saves a screenshot of `window` once the page in it has painted: the view is white before, the
 * provider's page is not (its bottom-left corner is its grey background).
 */
async function screenshotWhenPainted(window, file) {
  await waitFor(() => {
    execFileSync('import', ['-screen', '-window', window, file]);
    const corner = execFileSync(
      'convert',
      [file, '-gravity', 'southwest', '-crop', '1x1+5+5', '+repage', '-format', '%[hex:u.p{0,0}]', 'info:'],
      { encoding: 'utf8' },
    );
    return corner.trim().toUpperCase() !== 'FFFFFF';
  }, 'the sign-in page to paint');
}

/**
 * Starts the program with the toolkit's accessibility bridge, which the headless runs switch off
 * (NO_AT_BRIDGE): the address line is read as a screen reader reads it.
 */
async function startProgramWithAccessibility() {
  const saved = process.env.NO_AT_BRIDGE;
  delete process.env.NO_AT_BRIDGE;
  try {
    return await startProgram();
  } finally {
    if (saved !== undefined) process.env.NO_AT_BRIDGE = saved;
  }
}


/** Starts a Google sign-in from the login screen and waits for the provider login in the window. */
async function startGoogleSignIn(browser, standins) {
  const since = standins.requestLog.since(0).at(-1)?.seq ?? 0;
  await (await browser.$('button.google-button')).click();
  const [window] = await waitFor(() => {
    const found = visibleSignInWindows();
    return found.length === 1 ? found : null;
  }, 'the sign-in window');
  await waitFor(
    () =>
      standins.requestLog
        .since(since)
        .some((entry) => entry.method === 'GET' && entry.url.startsWith('/auth-provider/login')),
    'the provider login to be asked for',
  );
  // The request is answered at once; give the page a moment to finish loading and render.
  await sleep(1000);
  return window;
}

describe('Google sign-in in the sign-in window', () => {
  let standins;
  let storageRoot;

  before(async () => {
    storageRoot = mkdtempSync(path.join(os.tmpdir(), 'corvella-signin-'));
    mkdirSync(path.join(storageRoot, 'Storage'));
    standins = await startStandins({ storageRoot, log: () => {} });
  });

  after(async () => {
    await standins?.close();
    if (storageRoot) rmSync(storageRoot, { recursive: true, force: true });
  });

  it('completes in the window: one message reaches the page, the window hides, the page holds the token', async () => {
    const program = await startProgram();
    try {
      const { browser } = program;
      await startFresh(browser);
      await recordSignInEvents(browser);
      const window = await startGoogleSignIn(browser, standins);

      // The first account on the chooser is the demo account, which has Google connected.
      execFileSync('xdotool', ['windowfocus', '--sync', window]);
      execFileSync('xdotool', ['key', '--clearmodifiers', 'Tab', 'Return']);

      await waitFor(
        async () => (await signInEvents(browser)).messages.length > 0,
        'the sign-in result',
      );
      await waitFor(() => visibleSignInWindows().length === 0, 'the window to hide');
      const token = await waitFor(
        () => browser.execute(() => localStorage.getItem('_ms-mid')),
        'the membership token in the page',
      );
      assert.match(token, /\S/);
      await sleep(1500); // a second delivery (the probe) would arrive within this
      const events = await signInEvents(browser);
      assert.equal(events.messages.length, 1);
      assert.equal(events.messages[0].origin, standins.urls.members);
      assert.equal(events.messages[0].data.data.tokens.accessToken, token);
      assert.equal(events.cancelled, 0);
    } finally {
      await program.stop();
    }
  });

  it('shows which site asks: the host in bold, the padlock state in words, and the line never takes the keys', async () => {
    const program = await startProgramWithAccessibility();
    try {
      const { browser } = program;
      await startFresh(browser);
      await recordSignInEvents(browser);
      const window = await startGoogleSignIn(browser, standins);
      const line = await waitFor(() => {
        const read = readAddressLine();
        return read?.address.includes('/auth-provider/login') ? read : null;
      }, 'the provider login in the address line');
      await screenshotWhenPainted(window, path.join(artifactsDir, 'signin-address-line.png'));

      const shown = new URL(line.address);
      assert.equal(shown.origin, standins.urls.members);
      assert.equal(line.bold, shown.hostname);
      // The test build lets the stand-ins' certificate through as an exception for their hosts;
      // no system authority vouches for it, and the line says so as a browser would.
      assert.equal(line.state, 'Not secure');
      assert.equal(line.name, 'Address');
      assert.equal(line.focusable, false);

      // Esc closes the window as its close button does: the page hears of one cancellation.
      execFileSync('xdotool', ['windowfocus', '--sync', window]);
      execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
      await waitFor(() => visibleSignInWindows().length === 0, 'the window to hide');
      await waitFor(async () => (await signInEvents(browser)).cancelled > 0, 'the cancellation');
      assert.deepEqual(await signInEvents(browser), { messages: [], cancelled: 1 });
    } finally {
      await program.stop();
    }
  });

  it('reports a close of the window as a cancellation, once', async () => {
    const program = await startProgram();
    try {
      const { browser } = program;
      await startFresh(browser);
      await recordSignInEvents(browser);
      const window = await startGoogleSignIn(browser, standins);

      execFileSync('python3', [closeWindowTool, window]);
      await waitFor(() => visibleSignInWindows().length === 0, 'the window to hide');
      await waitFor(async () => (await signInEvents(browser)).cancelled > 0, 'the cancellation');
      await sleep(500);
      const events = await signInEvents(browser);
      assert.equal(events.cancelled, 1);
      assert.equal(events.messages.length, 0);
      assert.equal(await browser.execute(() => localStorage.getItem('_ms-mid')), null);
    } finally {
      await program.stop();
    }
  });
});
