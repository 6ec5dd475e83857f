// SPDX-License-Identifier: MIT
// What a user does in the program, step by step, for the end-to-end tests and the soak run.
import { waitForPageReady } from './program.mjs';
import { waitFor } from './wait.mjs';

export { waitFor };

export const bodyText = (browser) => browser.$('body').getText();

/** Forgets any session and settings an earlier run left in this HOME, so the login screen shows. */
export async function startFresh(browser) {
  await waitForPageReady(browser);
  await browser.executeAsync((done) => {
    const core = window.__corvellaCore;
    Promise.allSettled([core.invoke('credentials.delete', {}), core.invoke('store.clear', { path: 'settings.json' })])
      .then(() => core.invoke('store.save', { path: 'settings.json' }))
      .then(done, done);
  });
  await browser.execute(() => localStorage.clear());
  await browser.refresh();
  await waitForPageReady(browser);
}

/**
 * Ends a test file that was signed in: the next file starts in this HOME, so no session or
 * settings may stay. The page that was watching may still write its session back once; the fresh
 * page after the refresh does not.
 */
export async function leaveNoSession(browser) {
  if (!browser) return;
  await startFresh(browser).catch(() => {});
  await startFresh(browser).catch(() => {});
}

/** Signs in with the e-mailed code and waits for the setup screen. */
export async function signInByCode(browser, email = 'demo@corvella.localhost', code = '123456') {
  await browser.$('#email').setValue(email);
  await browser.$('button[type="submit"]').click();
  await browser.$('#code').waitForExist({ timeout: 15000 });
  await browser.$('#code').setValue(code);
  await browser.$('button[type="submit"]').click();
  await waitFor(async () => (await bodyText(browser)).includes('Start watching'), 'the setup screen');
}

/** Picks a folder under /Storage in the tree and a local folder through the (preset) chooser. */
export async function chooseFolders(browser, remoteName, localFolder) {
  const node = await browser.$(`//li[@role='treeitem' and normalize-space()='${remoteName}']`);
  await node.waitForExist({ timeout: 15000 });
  await node.click();
  await browser.executeAsync((answer, done) => {
    window.__corvellaCore.invoke('dialog.presetAnswer', { answer }).then(done, done);
  }, localFolder);
  await browser.$('button=Choose folder').click();
  await waitFor(async () => (await bodyText(browser)).includes(localFolder), 'the local folder on screen');
}

export async function startWatching(browser) {
  // A click that lands while the screen is still re-rendering (right after returning from the
  // monitor) can miss; a user would click again, and so does the test.
  for (let attempt = 1; ; attempt += 1) {
    const button = await browser.$('button=Start watching');
    await button.waitForEnabled({ timeout: 10000 });
    await button.click();
    try {
      await waitFor(async () => (await bodyText(browser)).includes('Files downloaded today'), 'the monitor', 8000);
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}
