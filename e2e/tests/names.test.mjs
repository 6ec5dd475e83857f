// SPDX-License-Identifier: MIT
// Names from the listing on the real program: a name that could reach outside the folder, break
// a line or disguise a file's type is never written and gets one row that shows it safely; names
// with blanks at the ends or a ".part" ending land exactly as listed.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startStandins } from '../../dev/standins.mjs';
import { bodyText, chooseFolders, leaveNoSession, signInByCode, startFresh, startWatching, waitFor } from '../lib/flows.mjs';
import { startProgram } from '../lib/program.mjs';

const POLL_MS = 5000;

describe('names from the listing', () => {
  let standins;
  let program;
  let browser;
  let root;
  let local;
  const inbox = () => path.join(root, 'Storage', 'Inbox');

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(inbox(), { recursive: true });
    standins = await startStandins({ storageRoot: root, log: () => {} });
    program = await startProgram();
    browser = program.browser;
    await startFresh(browser);
    await signInByCode(browser);
    await chooseFolders(browser, 'Inbox', local);
    await startWatching(browser);
    // The baseline and one poll.
    await sleep(2 * POLL_MS);
  });

  after(async () => {
    await leaveNoSession(browser);
    await program?.stop();
    await standins?.close();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('writes safe names exactly as listed and only tells about the others', async () => {
    const kept = { ' b': randomBytes(4096), 'x.part': randomBytes(4096) };
    for (const [name, bytes] of Object.entries(kept)) writeFileSync(path.join(inbox(), name), bytes);
    for (const name of ['sub\\x.txt', 'a\nb', 'invoice\u202efdp.exe']) {
      writeFileSync(path.join(inbox(), name), 'never on the local disk');
    }

    for (const [name, bytes] of Object.entries(kept)) {
      await waitFor(() => existsSync(path.join(local, name)), `"${name}" on disk`, 30000);
      assert.ok(readFileSync(path.join(local, name)).equals(bytes), `"${name}" arrived byte for byte`);
    }
    const shown = ['sub\\x.txt', 'a[U+000A]b', 'invoice[U+202E]fdp.exe'];
    await waitFor(async () => {
      const text = await bodyText(browser);
      return shown.every((name) => text.includes(name));
    }, 'a row for each refused name', 30000);

    // More polls bring no second row for the same files and write nothing more.
    await sleep(3 * POLL_MS);
    const text = await bodyText(browser);
    assert.ok(text.includes('Failed downloads (3)'), text);
    assert.ok(text.includes('File name not allowed'), text);
    assert.ok(!text.includes('\u202e'), 'no direction override reaches the screen');
    assert.deepEqual(readdirSync(local).sort(), [' b', 'x.part']);
  });
});
