// SPDX-License-Identifier: MIT
// The program left alone: signed out, nothing to do, for longer than the web engine takes to tidy
// up after an idle page. Run against the sanitizer build (scripts/e2e-sanitized.sh), where a report
// from that tidying would stop the program; the run fails on any report it left.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startFresh } from '../lib/flows.mjs';
import { isRunning, programVersion, startProgram } from '../lib/program.mjs';

const IDLE_MS = 30000;

describe('a program left idle', () => {
  let program;

  before(async () => {
    program = await startProgram();
    await startFresh(program.browser);
  });

  after(async () => {
    await program?.stop();
  });

  it('still answers its page after 30 s with nothing to do', async () => {
    // Idle time is the point here: nothing happens that could be waited for instead.
    await sleep(IDLE_MS);
    const [pid] = program.pids;
    assert.ok(pid !== undefined && isRunning(pid), 'the program is still running');
    const version = await program.browser.executeAsync((done) => {
      window.__corvellaCore.invoke('app.getVersion', {}).then(done, (error) => done(`failed: ${error}`));
    });
    assert.equal(version, programVersion);
  });
});
