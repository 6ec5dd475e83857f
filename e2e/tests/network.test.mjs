// SPDX-License-Identifier: MIT
// A start before the network is up: the program keeps its session and waits, then watches again by
// itself once the services answer; a backend that refuses the session still signs out.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { describe, it } from 'node:test';

import { trayStatusLabel } from '../lib/desktop.mjs';
import { bodyText, waitFor } from '../lib/flows.mjs';
import { signedInProgram } from '../lib/session.mjs';

const WAITING = 'Waiting for the network…';

describe('a late network', () => {
  const app = signedInProgram({ files: { 'Inbox/old.txt': 'already here\n' }, watch: true });

  it('started with the services down, keeps the session and waits for the network', async () => {
    await app.stopStandins();
    await app.restartProgram();
    await waitFor(async () => (await bodyText(app.browser)).includes(WAITING), 'the wait for the network', 30000);
    const text = await bodyText(app.browser);
    assert.ok(!text.includes('Signed in as'), 'the wait stands in place of the signed-in line');
    assert.ok(text.includes('/Storage/Inbox'), 'the monitor, still watching');
    assert.equal(await app.browser.$('#email').isExisting(), false, 'no login screen');
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Waiting for network', 'the tray to wait');
  });

  it('watches again by itself once the services are back', async () => {
    // On loopback the network monitor sees no change when the stand-ins return, so the retry
    // pauses alone bring the session back: after an outage this short the next retry (5, 15 or
    // 35 s after the failed start) falls well within the minute.
    await app.startStandins();
    const back = Date.now();
    await waitFor(async () => (await bodyText(app.browser)).includes('Signed in as'), 'the session back', 60000);
    console.log(`# the session came back ${Math.round((Date.now() - back) / 1000)} s after the services`);
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Active', 'the tray active again');

    // A poll after the first listing counts the file that was there; only then is "new" new.
    await waitFor(
      async () => (await bodyText(app.browser)).includes('1 file currently in watch folder'),
      'a poll of the folder',
      30000,
    );
    const bytes = randomBytes(64 * 1024);
    app.drop('after-outage.bin', bytes);
    const arrived = app.arrived('after-outage.bin');
    await waitFor(() => existsSync(arrived), 'the new file on disk', 30000);
    await waitFor(() => readFileSync(arrived).equals(bytes), 'the whole file', 10000);
  });

  it('signs out when the backend refuses the session at the next start', async () => {
    app.standins.expireTokens({ membership: true });
    await app.restartProgram();
    await app.browser.$('#email').waitForExist({ timeout: 30000 });
    await waitFor(
      async () => (await bodyText(app.browser)).includes('We lost connection, please log back in'),
      'the sign-out told on the login screen',
    );
    assert.ok(!(await bodyText(app.browser)).includes(WAITING));
    await waitFor(async () => (await trayStatusLabel()) === 'Downloader: Not signed in', 'the tray signed out');
  });
});
