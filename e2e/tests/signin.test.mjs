// SPDX-License-Identifier: MIT
// Google sign-in in the core's sign-in window, against the membership stand-in: the page starts
// it, the window shows the provider login, a user picks the demo account there (keyboard through
// the X server, as a person would), and the page gets exactly one result and the token. A second
// run closes the window instead.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, it } from 'node:test';

import { roundTrip } from '../lib/core.mjs';
import { startFresh, waitFor } from '../lib/flows.mjs';
import { artifactsDir, repoRoot } from '../lib/program.mjs';
import { logMark, signedInProgram } from '../lib/session.mjs';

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
 * Starts the program again with the toolkit's accessibility bridge, which the headless runs switch
 * off (NO_AT_BRIDGE): the address line is read as a screen reader reads it.
 */
async function restartWithAccessibility(app) {
  const saved = process.env.NO_AT_BRIDGE;
  delete process.env.NO_AT_BRIDGE;
  try {
    await app.restartProgram();
  } finally {
    if (saved !== undefined) process.env.NO_AT_BRIDGE = saved;
  }
}

/** What the core logs of a sign-in result it was given, or of the window closed before one. */
const OUTCOMES = [
  'forwarded login message to main window',
  'skipping duplicate forward to main window',
  'completion page has no OAuth payload yet',
  'sign-in window closed before completion',
];

/** The outcomes the core logged since `from`, in order. */
const outcomes = (output, from) =>
  output
    .since(from)
    .map((line) => OUTCOMES.find((outcome) => line.includes(`[oauth] ${outcome}`)))
    .filter(Boolean);

/** Starts a Google sign-in from the login screen and waits for the provider login in the window. */
async function startGoogleSignIn(browser, standins) {
  const since = logMark(standins);
  await (await browser.$('button.google-button')).click();
  const [window] = await waitFor(() => {
    const found = visibleSignInWindows();
    return found.length === 1 ? found : null;
  }, 'the sign-in window');
  // The chooser says when it has loaded and drawn itself: keys typed before that could be lost.
  await waitFor(
    () =>
      standins.requestLog
        .since(since)
        .some((entry) => entry.method === 'POST' && entry.url === '/auth-provider/shown'),
    'the provider login on screen',
  );
  return window;
}

describe('Google sign-in in the sign-in window', () => {
  const app = signedInProgram({ signIn: false });

  it('completes in the window: one message reaches the page, the window hides, the page holds the token', async () => {
    const { browser, standins } = app;
    const { output } = app.program;
    await recordSignInEvents(browser);
    const window = await startGoogleSignIn(browser, standins);
    const from = output.mark();

    // The first account on the chooser is the demo account, which has Google connected.
    execFileSync('xdotool', ['windowfocus', '--sync', window]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'Tab', 'Return']);

    await waitFor(async () => (await signInEvents(browser)).messages.length > 0, 'the sign-in result');
    await waitFor(() => visibleSignInWindows().length === 0, 'the window to hide');
    const token = await waitFor(
      () => browser.execute(() => localStorage.getItem('_ms-mid')),
      'the membership token in the page',
    );
    assert.match(token, /\S/);
    // The result comes two ways, the page's own message and the core's look into the callback
    // page a moment later; once both have been handled, a second delivery would be on its way to
    // the page, ahead of the answer to this call.
    const handled = await waitFor(() => {
      const told = outcomes(output, from);
      return told.length >= 2 ? told : null;
    }, 'both ways of delivery handled');
    await roundTrip(browser);
    const events = await signInEvents(browser);
    assert.equal(events.messages.length, 1);
    assert.equal(events.messages[0].origin, standins.urls.members);
    assert.equal(events.messages[0].data.data.tokens.accessToken, token);
    assert.equal(events.cancelled, 0);
    assert.equal(handled.filter((outcome) => outcome.startsWith('forwarded')).length, 1, handled.join('; '));
  });

  it('shows which site asks: the host in bold, the padlock state in words, and the line never takes the keys', async () => {
    await restartWithAccessibility(app);
    const { browser, standins } = app;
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
  });

  it('reports a close of the window as a cancellation, once', async () => {
    await app.restartProgram();
    const { browser, standins } = app;
    const { output } = app.program;
    await startFresh(browser);
    await recordSignInEvents(browser);
    const window = await startGoogleSignIn(browser, standins);
    const from = output.mark();

    execFileSync('python3', [closeWindowTool, window]);
    await waitFor(() => visibleSignInWindows().length === 0, 'the window to hide');
    await waitFor(async () => (await signInEvents(browser)).cancelled > 0, 'the cancellation');
    // Told once the close is handled; a second cancellation would be on its way ahead of this call.
    await output.waitForLine(/\[oauth\] sign-in window closed before completion/, { from });
    await roundTrip(browser);
    const events = await signInEvents(browser);
    assert.equal(events.cancelled, 1);
    assert.equal(events.messages.length, 0);
    assert.deepEqual(outcomes(output, from), ['sign-in window closed before completion']);
    assert.equal(await browser.execute(() => localStorage.getItem('_ms-mid')), null);
  });
});
