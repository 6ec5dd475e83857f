// SPDX-License-Identifier: MIT
// The keyring keeps the session for the next start and nothing more: without its collection, a
// renewed session is used all the same, files keep arriving, and the user is told once.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, describe, it } from 'node:test';

import { answersOf, nextFrames, recordAnswers } from '../lib/core.mjs';
import { dismissKeyringPrompts, keyringPrompts, removeDefaultCollection, restoreKeyring } from '../lib/keyring.mjs';
import { bodyText, startWatching, waitFor } from '../lib/flows.mjs';
import { signedInProgram } from '../lib/session.mjs';

const NOTICE =
  'Your sign-in could not be saved to the system keyring, so you will need to sign in again after a restart.';

describe('a keyring without its collection', () => {
  const app = signedInProgram({
    files: { 'Inbox/old.txt': 'already here\n' },
    watch: true,
    // A prompt left open would hold the sign-out; the next file finds the keyring as the harness made it.
    beforeStop: () => dismissKeyringPrompts(),
  });
  after(() => restoreKeyring());

  const notices = () =>
    app.browser.execute(
      (text) => [...document.querySelectorAll('body *')].filter((element) => element.textContent === text).length,
      NOTICE,
    );
  const polled = (count) =>
    waitFor(
      async () =>
        (await bodyText(app.browser)).includes(
          `${count} ${count === 1 ? 'file' : 'files'} currently in watch folder`,
        ),
      `a poll that counts ${count}`,
      30000,
    );

  /**
   * A renewal forced by the storage server, then a new file. The keyring asks the user (in a
   * window) for a new collection to save the renewed session in; the file must arrive while it
   * asks. The user then closes the window, which fails the save.
   */
  async function renewAndDownload(name) {
    app.standins.expireTokens();
    app.drop(name, `new: ${name}\n`);
    await waitFor(async () => (await keyringPrompts()).length > 0, 'the keyring prompt', 30000);
    await waitFor(() => existsSync(app.arrived(name)), `${name} on disk while the keyring asks`, 30000);
    assert.equal(await dismissKeyringPrompts(), 1);
  }

  it('keeps downloading with a renewed session it cannot save, and says so', async () => {
    await polled(1);
    // From the first save on: a save still waiting on the keyring may be answered in the next test.
    await recordAnswers(app.browser, ['credentials.set']);
    await removeDefaultCollection();
    await renewAndDownload('first.txt');
    await waitFor(async () => (await notices()) === 1, 'the keyring notice');
    const text = await bodyText(app.browser);
    assert.ok(!text.includes('Failed downloads'), text);
    assert.ok(!text.includes('/org/freedesktop'), text);
  });

  it('does not say it again at the next renewal', async () => {
    // Leaving the screen puts the notice away; a second failed save must not bring it back.
    await app.browser.$('button=Edit settings').click();
    await startWatching(app.browser);
    assert.equal(await notices(), 0);
    await polled(2);
    const from = (await answersOf(app.browser)).length;
    await renewAndDownload('second.txt');
    // The save fails as the prompt closes: its answer has reached the page, and the page has drawn.
    await waitFor(
      async () => (await answersOf(app.browser, from)).some((answer) => !answer.ok),
      'the failed save answered',
    );
    await nextFrames(app.browser);
    assert.equal(await notices(), 0);
    assert.ok(!(await bodyText(app.browser)).includes('Failed downloads'));
  });
});
