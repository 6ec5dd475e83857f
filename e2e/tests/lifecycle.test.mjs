// SPDX-License-Identifier: MIT
// The program on its own, without the driver: the command line, one program per session, and
// what closing the main window does with and without a tray host.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import { findTrayOwner, readTrayMenu } from '../lib/desktop.mjs';
import { waitFor } from '../lib/flows.mjs';
import { endProcesses, programPath, repoRoot, trayHostForEveryProgram } from '../lib/program.mjs';
import { startTrayHost } from '../lib/tray-host.mjs';

const closeWindowTool = path.join(repoRoot, 'e2e', 'tools', 'close-window.py');
const TITLE = '^Corvella Auto-Downloader$';

function windowsOf(pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', TITLE], {
      encoding: 'utf8',
    })
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

function launch(args = [], env = process.env) {
  return spawn(programPath(), args, { stdio: ['ignore', 'inherit', 'pipe'], env });
}

/** Runs the program to its end; answers its exit code, its error output and how long it took. */
async function runToEnd(args, env = process.env) {
  const started = Date.now();
  const child = launch(args, env);
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const [code] = await once(child, 'exit');
  return { code, stderr, ms: Date.now() - started };
}

describe('the command line', () => {
  it('prints help and version without a display, and refuses what it does not know', async () => {
    const { DISPLAY, WAYLAND_DISPLAY, ...noDisplay } = process.env;
    const help = execFileSync(programPath(), ['--help'], { env: noDisplay, encoding: 'utf8' });
    assert.match(help, /--background/);
    const version = execFileSync(programPath(), ['--version'], { env: noDisplay, encoding: 'utf8' });
    assert.match(version, /^Corvella Auto-Downloader \d+\.\d+\.\d+\n$/);
    const unknown = await runToEnd(['--no-such-option'], noDisplay);
    assert.equal(unknown.code, 2);
    assert.match(unknown.stderr, /unknown option '--no-such-option'/);
  });
});

const noTrayHost = trayHostForEveryProgram && 'every program runs with a tray host here (CORVELLA_TRAY_HOST=1)';

describe('without a tray host', { skip: noTrayHost }, () => {
  const program = launch();
  after(() => endProcesses([program.pid]));

  it('a second launch shows the first one\'s window and ends at once', async () => {
    await waitFor(() => windowsOf(program.pid).length === 1, 'the main window');
    const second = await runToEnd([]);
    console.log(`# the second launch ended in ${second.ms} ms`);
    assert.equal(second.code, 0);
    assert.match(second.stderr, /already running/);
    assert.equal(program.exitCode, null, 'the first program runs on');
  });

  it('closing the main window ends the program', async () => {
    const [window] = windowsOf(program.pid);
    const exited = once(program, 'exit');
    execFileSync('python3', [closeWindowTool, window]);
    const [code] = await exited;
    assert.equal(code, 0);
  });
});

describe('with a tray host', () => {
  let tray;
  let program;
  after(async () => {
    if (program) await endProcesses([program.pid]);
    await tray?.stop();
  });

  it('starts hidden with --background; a second launch shows the window', async () => {
    tray = await startTrayHost();
    program = launch(['--background']);
    // The tray comes after the main window; once its menu answers, the window has had its chance.
    await readTrayMenu(await findTrayOwner());
    assert.deepEqual(windowsOf(program.pid), [], 'no window at a login start');
    const second = await runToEnd([]);
    assert.equal(second.code, 0);
    await waitFor(() => windowsOf(program.pid).length === 1, 'the window shown by the second launch');
  });

  it('closing the main window hides it and the program keeps running', async () => {
    const [window] = windowsOf(program.pid);
    execFileSync('python3', [closeWindowTool, window]);
    await waitFor(() => windowsOf(program.pid).length === 0, 'the window to hide');
    // Running on, it answers the next launch by showing the window again.
    const second = await runToEnd([]);
    assert.equal(second.code, 0);
    await waitFor(() => windowsOf(program.pid).length === 1, 'the window shown again');
    assert.equal(program.exitCode, null, 'the process is still running');
    assert.equal(program.signalCode, null);
  });
});
