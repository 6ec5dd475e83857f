// SPDX-License-Identifier: MIT
// The page follows the desktop's light or dark preference, as the settings portal states it, and
// switches live when the user switches the desktop's style.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { waitFor } from '../lib/flows.mjs';
import { artifactsDir, startProgram, waitForPageReady } from '../lib/program.mjs';
import { startSettingsPortal } from '../lib/settings-portal.mjs';

const WHITE = 'rgb(255, 255, 255)';

/** The page's computed background and text colours and the scheme the page sees. */
const looks = (browser) =>
  browser.execute(() => ({
    background: getComputedStyle(document.body).backgroundColor,
    text: getComputedStyle(document.body).color,
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
  }));

/** Relative luminance of a computed "rgb(r, g, b)". */
function luminance(rgb) {
  const [r, g, b] = rgb
    .match(/\d+/g)
    .slice(0, 3)
    .map((value) => {
      const channel = Number(value) / 255;
      return channel <= 0.03928 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
    });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

describe('under a desktop that prefers dark', () => {
  let portal;
  let program;
  let browser;

  before(async () => {
    portal = await startSettingsPortal('dark');
    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
  });

  after(async () => {
    await program?.stop();
    await portal?.stop();
  });

  it('draws the page dark, with light text', async () => {
    const seen = await waitFor(async () => {
      const now = await looks(browser);
      return now.dark ? now : null;
    }, 'the page to see the dark preference');
    assert.ok(luminance(seen.background) < 0.05, `a dark background, not ${seen.background}`);
    assert.ok(luminance(seen.text) > 0.7, `light text, not ${seen.text}`);
    // The wordmark of the light logo would vanish on a dark page.
    const logo = await waitFor(
      () =>
        browser.execute(() => {
          const image = document.querySelector('.header__logo');
          return image.complete && image.naturalWidth > 0 ? image.currentSrc : null;
        }),
      'the logo',
    );
    assert.match(logo, /\/corvella-logo-dark\.png$/);
    // The snapshot is of the last painted frame: let the dark one reach the screen first.
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
    await browser.saveScreenshot(path.join(artifactsDir, 'login-dark.png'));
  });

  it('turns light and back as the desktop switches, without a restart', async () => {
    await portal.set('light');
    await waitFor(async () => (await looks(browser)).background === WHITE, 'the light page');
    await portal.set('dark');
    await waitFor(async () => (await looks(browser)).dark, 'the dark page again');
  });

  it('leaves the choice to the GTK theme when the portal has no preference', async () => {
    await portal.set('none');
    await waitFor(async () => (await looks(browser)).background === WHITE, 'the light page of a light theme');
  });
});
