// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';

import { programPath, startProgram, waitForPageReady } from '../lib/program.mjs';

function programPids() {
  try {
    return execFileSync('pgrep', ['-f', '-x', programPath() + '( .*)?'], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

describe('closing the main window', () => {
  let program;
  let pids = [];

  before(async () => {
    program = await startProgram();
    await waitForPageReady(program.browser);
    pids = programPids();
  });

  after(async () => {
    // Nothing in the program quits it yet but the tray's Quit: end it by its PID.
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    await program?.stop().catch(() => undefined);
  });

  it('destroys the window and leaves the process running', async () => {
    assert.equal(pids.length, 1, `expected one program process, found ${pids.length}`);
    await program.browser.closeWindow();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.doesNotThrow(() => process.kill(pids[0], 0), 'the process is still alive');
  });
});
