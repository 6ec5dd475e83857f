// SPDX-License-Identifier: MIT
// The program on its own, without the driver: WebKitWebDriver ends the program with its last
// window, which is exactly what must not happen when a user closes the main window.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { programPath, repoRoot } from '../lib/program.mjs';

const closeWindowTool = path.join(repoRoot, 'e2e', 'tools', 'close-window.py');

function windowsOf(pid, name) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', name], {
      encoding: 'utf8',
    })
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

async function waitFor(condition, what) {
  for (let i = 0; i < 100; i += 1) {
    if (condition()) return;
    await sleep(100);
  }
  assert.fail(`timed out waiting for ${what}`);
}

describe('closing the main window', () => {
  const program = spawn(programPath(), [], { stdio: ['ignore', 'inherit', 'inherit'] });
  after(() => program.kill('SIGTERM'));

  it('destroys the window and leaves the process running', async () => {
    await waitFor(() => windowsOf(program.pid, '^Corvella Auto-Downloader$').length === 1, 'the main window');
    const [window] = windowsOf(program.pid, '^Corvella Auto-Downloader$');
    execFileSync('python3', [closeWindowTool, window]);

    await waitFor(() => windowsOf(program.pid, '^Corvella Auto-Downloader$').length === 0, 'the window to go');
    await sleep(500);
    assert.equal(program.exitCode, null, 'the process is still running');
    assert.equal(program.signalCode, null);
  });
});
