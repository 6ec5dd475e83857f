// SPDX-License-Identifier: MIT
// Watching on the real program against the stand-ins: files in subfolders come only when the user
// asks for subfolders, and they land in the same folders locally; while the services cannot be
// reached the monitor says so in one line and the tray waits, without failure rows, and both clear
// by themselves when the services return.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { describe, it } from 'node:test';

import { answersOf, nextFrames, recordAnswers } from '../lib/core.mjs';
import { trayStatusLabel } from '../lib/desktop.mjs';
import { bodyText, startWatching, waitFor } from '../lib/flows.mjs';
import { signedInProgram, waitForListings } from '../lib/session.mjs';

const OUTAGE_LINE = 'Cannot reach Corvella — trying again every 5 seconds';

// A file arrives after two polls that see it unchanged; the sanitizer build, sharing the machine
// with another file's program, can take several more.
const ARRIVAL_MS = 60000;

describe('subfolders and outages while watching', () => {
  const app = signedInProgram();

  async function stopWatching() {
    await (await app.browser.$('button=Stop watching')).click();
    await waitFor(async () => (await bodyText(app.browser)).includes('Start watching'), 'the setup screen');
  }

  /**
   * Right after the monitor, the setup screen may still be re-rendering and a click on it can
   * miss (as `startWatching` knows): a user would look and click again, and so does the test.
   * It clicks only while the box is not ticked, so a slow tick is never undone.
   */
  async function turnOnSubfolders(browser) {
    const ticked = () => browser.execute(() => document.querySelector('label.include-subfolders input')?.checked === true);
    for (let attempt = 1; !(await ticked()); attempt += 1) {
      if (attempt > 3) assert.fail('the Include subfolders box never ticked');
      await (await browser.$('label*=Include subfolders')).click();
      await waitFor(ticked, 'the box ticked', 3000).catch(() => undefined);
    }
  }

  it('leaves files in subfolders alone while subfolders are off', async () => {
    await startWatching(app.browser);
    await app.listings(1);
    app.drop('sub/below.txt', 'below the watch folder\n');
    app.drop('top.txt', 'in the watch folder\n');
    await waitFor(() => existsSync(app.arrived('top.txt')), 'the file of the watch folder', ARRIVAL_MS);
    // Two more polls after the one that fetched the top file.
    await app.listings(2);
    assert.equal(existsSync(app.arrived('sub')), false, 'no local subfolder');
    assert.equal(existsSync(app.arrived('below.txt')), false, 'nothing of the subfolder');
    await stopWatching();
  });

  it('fetches a new file of a subfolder into the same folder locally when subfolders are on', async () => {
    await turnOnSubfolders(app.browser);
    await startWatching(app.browser);
    // The first walk takes every file it finds as there from the start, and it lists the watch
    // folder before the folders below it: the new file comes only once a walk has been through sub.
    await waitForListings(app.standins, `${app.folderPath}/sub`, 1);
    app.drop('sub/deep/new.txt', 'two levels down\n');
    const arrived = app.arrived('sub', 'deep', 'new.txt');
    await waitFor(() => existsSync(arrived), 'the file of the subfolder', ARRIVAL_MS);
    assert.equal(readFileSync(arrived, 'utf8'), 'two levels down\n');
    assert.match(await bodyText(app.browser), /3 files currently in watch folder/);
  });

  it('says in one line that the services cannot be reached, and waits in the tray', async () => {
    await recordAnswers(app.browser, ['http.fetch']);
    await app.stopStandins();
    await waitFor(async () => (await bodyText(app.browser)).includes(OUTAGE_LINE), 'the waiting line', 30000);
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Waiting for network', 'the tray to wait');
    // Nothing answers now, so the stand-ins keep no log: the page's own calls are counted
    // instead. Two more tries, each failed, and none of them may leave a row.
    const from = (await answersOf(app.browser)).length;
    const tries = await waitFor(async () => {
      const answers = await answersOf(app.browser, from);
      return answers.length >= 2 ? answers : null;
    }, 'two tries to reach the services', 30000);
    assert.ok(tries.every((answer) => !answer.ok), 'every try failed');
    await nextFrames(app.browser);
    const text = await bodyText(app.browser);
    assert.equal((text.match(/Cannot reach Corvella/g) ?? []).length, 1, text);
    assert.ok(!text.includes('Failed downloads'), text);
    await (await app.browser.$('summary=Details')).click();
    assert.match(await bodyText(app.browser), /could not connect|Waiting for the network/);
  });

  it('clears the line and the tray by itself when the services return', async () => {
    await app.startStandins();
    await waitFor(async () => !(await bodyText(app.browser)).includes(OUTAGE_LINE), 'the line gone', 60000);
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Active', 'the tray active again', 60000);
    assert.ok(!(await bodyText(app.browser)).includes('Failed downloads'));
    app.drop('after.txt', 'after the outage\n');
    await waitFor(() => existsSync(app.arrived('after.txt')), 'a file after the outage', ARRIVAL_MS);
  });
});
