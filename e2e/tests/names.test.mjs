// SPDX-License-Identifier: MIT
// Names from the listing on the real program: a name that could reach outside the folder, break
// a line or disguise a file's type is never written and gets one row that shows it safely; names
// with blanks at the ends or a ".part" ending land exactly as listed.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { describe, it } from 'node:test';

import { bodyText, waitFor } from '../lib/flows.mjs';
import { signedInProgram } from '../lib/session.mjs';

describe('names from the listing', () => {
  // The baseline and one poll.
  const app = signedInProgram({ watch: true, listings: 2 });

  it('writes safe names exactly as listed and only tells about the others', async () => {
    const kept = { ' b': randomBytes(4096), 'x.part': randomBytes(4096) };
    const browser = app.browser;
    for (const [name, bytes] of Object.entries(kept)) app.drop(name, bytes);
    for (const name of ['sub\\x.txt', 'a\nb', 'invoice\u202efdp.exe']) app.drop(name, 'never on the local disk');

    for (const [name, bytes] of Object.entries(kept)) {
      await waitFor(() => existsSync(app.arrived(name)), `"${name}" on disk`, 30000);
      assert.ok(readFileSync(app.arrived(name)).equals(bytes), `"${name}" arrived byte for byte`);
    }
    const shown = ['sub\\x.txt', 'a[U+000A]b', 'invoice[U+202E]fdp.exe'];
    await waitFor(async () => {
      const text = await bodyText(browser);
      return shown.every((name) => text.includes(name));
    }, 'a row for each refused name', 30000);

    // More polls bring no second row for the same files and write nothing more.
    await app.listings(3);
    const text = await bodyText(browser);
    assert.ok(text.includes('Failed downloads (3)'), text);
    assert.ok(text.includes('File name not allowed'), text);
    assert.ok(!text.includes('\u202e'), 'no direction override reaches the screen');
    assert.deepEqual(readdirSync(app.local).sort(), [' b', 'x.part']);
  });
});
