// SPDX-License-Identifier: MIT
// The demo command on a machine without a display: scripts/run.sh starts the stand-ins and the
// program on a virtual display of its own; a person signs in with the printed code, picks folders
// and receives a file; a second demo is refused without touching the first's logs; and Ctrl-C
// leaves nothing running and no temporary folder behind. The program is this test's build, started
// by a WebDriver session inside the demo's desktop (private bus, keyring and HOME).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { remote } from 'webdriverio';

import { bodyText, chooseFolders, signInByCode, startWatching, waitFor } from '../lib/flows.mjs';
import { freePort, programPath, repoRoot, waitForPageReady } from '../lib/program.mjs';

/** Pids of the live processes whose environment holds `marker`: everything run.sh started. */
function processesMarked(marker) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (stat.slice(stat.lastIndexOf(')') + 2)[0] === 'Z') continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(marker)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

describe('the demo command without a display', () => {
  let scratch;
  let demo;
  let output = '';
  let browser;
  let marker;

  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'corvella-demo-check-'));
    const port = await freePort();
    const { DISPLAY, WAYLAND_DISPLAY, ...env } = process.env;
    const logs = path.join(scratch, 'logs');
    mkdirSync(path.join(scratch, 'tmp'));
    marker = `CORVELLA_DEMO_LOGS=${logs}`;
    demo = spawn(path.join(repoRoot, 'scripts', 'run.sh'), [], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {
        ...env,
        CORVELLA_DEMO_BINARY: programPath(),
        CORVELLA_DEMO_WEBDRIVER_PORT: String(port),
        CORVELLA_DEMO_FOLDER: path.join(scratch, 'storage'),
        CORVELLA_DEMO_HOME: path.join(scratch, 'home'),
        CORVELLA_DEMO_LOGS: logs,
        TMPDIR: path.join(scratch, 'tmp'),
      },
    });
    demo.stdout.on('data', (chunk) => {
      output += chunk;
    });
    demo.stderr.on('data', (chunk) => {
      output += chunk;
    });
    await waitFor(() => output.includes('Drop files into:') || demo.exitCode !== null, 'the demo to start', 60000);
    assert.equal(demo.exitCode, null, `run.sh ended early:\n${output}`);
    await waitFor(
      async () => {
        try {
          return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
        } catch {
          return false;
        }
      },
      'the driver inside the demo',
    );
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'error',
      connectionRetryCount: 0,
      capabilities: { 'webkitgtk:browserOptions': { binary: programPath(), args: ['--automation'] } },
    });
  });

  after(async () => {
    if (demo.exitCode === null) demo.kill('SIGKILL');
    for (const pid of processesMarked(marker)) process.kill(pid, 'SIGKILL');
    rmSync(scratch, { recursive: true, force: true });
  });

  it('signs in with the printed code, picks folders, receives a file without a prompt, and ends on Ctrl-C', async () => {
    const sign = /Sign in:\s+(\S+), login code (\S+)/.exec(output);
    const drop = /Drop files into:\s+(.+)/.exec(output);
    assert.ok(sign && drop, `run.sh said:\n${output}`);
    // Only what a person needs: no build or server chatter.
    assert.ok(output.split('\n').filter(Boolean).length <= 8, `run.sh said:\n${output}`);

    const local = path.join(scratch, 'local');
    await waitForPageReady(browser);
    await signInByCode(browser, sign[1], sign[2]);
    await chooseFolders(browser, 'Inbox', local);
    await startWatching(browser);
    // A poll has counted the folder's one file, so the baseline is done: what comes now is new.
    await waitFor(
      async () => (await bodyText(browser)).includes('1 file currently in watch folder'),
      'the first poll',
      30000,
    );
    writeFileSync(path.join(drop[1].trim(), 'Inbox', 'dropped.txt'), 'from the demo check\n');
    await waitFor(() => existsSync(path.join(local, 'dropped.txt')), 'the dropped file to arrive', 60000);
    assert.equal(readFileSync(path.join(local, 'dropped.txt'), 'utf8'), 'from the demo check\n');

    // The session went into the demo's own keyring: an unlocked one, so no prompt stood in the way.
    const stored = await browser.executeAsync((done) => {
      window.__corvellaCore.invoke('credentials.get', {}).then(done, () => done(null));
    });
    assert.ok(stored, 'the session is in the keyring');

    // A second demo with the same logs is refused at once and leaves the running one's logs alone.
    const logs = path.join(scratch, 'logs');
    const programLog = readFileSync(path.join(logs, 'program.log'), 'utf8');
    const second = spawnSync(path.join(repoRoot, 'scripts', 'run.sh'), [], {
      encoding: 'utf8',
      timeout: 30000,
      env: { ...process.env, CORVELLA_DEMO_BINARY: programPath(), CORVELLA_DEMO_LOGS: logs },
    });
    assert.notEqual(second.status, 0);
    assert.match(second.stderr, /a demo is already running/);
    assert.ok(readFileSync(path.join(logs, 'program.log'), 'utf8').startsWith(programLog), 'the first logs are kept');

    await Promise.race([browser.deleteSession().catch(() => {}), new Promise((resolve) => setTimeout(resolve, 10000))]);
    assert.notDeepEqual(processesMarked(marker), [], 'the demo runs until stopped');
    const ended = once(demo, 'exit');
    demo.kill('SIGINT');
    await ended;
    await waitFor(() => processesMarked(marker).length === 0, 'every process run.sh started to end');
    assert.deepEqual(readdirSync(path.join(scratch, 'tmp')), [], 'no temporary folder is left behind');
  });

  it('prints its usage for --help and starts nothing', () => {
    const help = spawnSync(path.join(repoRoot, 'scripts', 'run.sh'), ['--help'], { encoding: 'utf8', timeout: 10000 });
    assert.equal(help.status, 0);
    assert.match(help.stdout, /scripts\/run\.sh \[--help\]/);
    assert.doesNotMatch(help.stderr, /Installing|Making/);
  });
});
