// SPDX-License-Identifier: MIT
// Starts the real program through WebKitWebDriver and hands the test a webdriverio session on its
// main window. Run under scripts/headless.sh (a private display, bus, keyring and HOME).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, readdirSync, readFileSync, realpathSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { remote } from 'webdriverio';

import { busCall } from './bus.mjs';
import { OutputLines } from './output.mjs';
import { startTrayHost } from './tray-host.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../..');
export const artifactsDir = path.join(repoRoot, 'e2e', 'artifacts');

export function programPath() {
  return process.env.CORVELLA_BINARY ?? path.join(repoRoot, 'build', 'test', 'core', 'corvella-autodownload');
}

function buildConfigOf(binary) {
  try {
    return JSON.parse(readFileSync(path.join(path.dirname(binary), '..', 'generated', 'build-config.json'), 'utf8'));
  } catch {
    return undefined; // a binary without its build folder
  }
}
const buildConfig = buildConfigOf(programPath());

/** The name the program owns on the session bus while it runs (one program per session). */
export const busName = buildConfig?.identifier ?? 'com.corvella.autodownload';

/** The version the program under test was built as. */
export const programVersion = buildConfig?.version;

/**
 * The stand-ins listen where the program under test was built to find them (test builds have ports
 * of their own, so that the demo may run meanwhile): named for dev/standins.mjs unless set already.
 */
function useStandinPortsOf(config) {
  if (config === undefined) return; // the stand-ins' defaults
  const backend = Number(new URL(config.backendBase).port || 443);
  const ports = {
    CORVELLA_BACKEND_PORT: backend,
    CORVELLA_STORAGE_PORT: backend + 1,
    CORVELLA_MEMBERS_PORT: Number(new URL(config.memberstackApiOrigin).port || 443),
    CORVELLA_CONTROL_PORT: backend + 6,
  };
  for (const [name, port] of Object.entries(ports)) process.env[name] ??= String(port);
}
useStandinPortsOf(buildConfig);

export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

/** Pids of the live processes whose parent is `parent` and whose executable is `binary`. */
function childrenRunning(parent, binary) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The command name may hold spaces and brackets; the fields after its last ')' do not.
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) !== parent || state === 'Z') continue;
      if (realpathSync(`/proc/${entry}/exe`) === binary) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

/** Whether the process lives (a zombie does not). */
export function isRunning(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Ends the processes: politely first, then for certain; resolves once they are gone. */
export async function endProcesses(pids, graceMs = 5000) {
  const signal = (pid, name) => {
    try {
      process.kill(pid, name);
    } catch {
      // already gone
    }
  };
  for (const pid of pids) signal(pid, 'SIGTERM');
  const deadline = Date.now() + graceMs;
  while (pids.some(isRunning) && Date.now() < deadline) await sleep(100);
  const stubborn = pids.filter(isRunning);
  for (const pid of stubborn) signal(pid, 'SIGKILL');
  const killed = Date.now() + graceMs;
  while (stubborn.some(isRunning) && Date.now() < killed) await sleep(50);
}

async function busOwnerPid(name) {
  try {
    const method = 'org.freedesktop.DBus.GetConnectionUnixProcessID';
    const answer = await busCall('org.freedesktop.DBus', '/org/freedesktop/DBus', method, name);
    return Number(/\(uint32 (\d+),\)/.exec(answer)?.[1]);
  } catch {
    return undefined; // nobody owns it (or there is no session bus)
  }
}

async function nameReleased(timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while ((await busOwnerPid(busName)) !== undefined) {
    if (Date.now() > deadline) return false;
    await sleep(100);
  }
  return true;
}

/**
 * Resolves once no program owns its bus name. A program started before the last one has let go of
 * the name would only hand over to it and exit, so every start and stop waits for this. A process
 * that still holds the name after the wait is ended.
 */
export async function waitForProgramGone(timeoutMs = 15000) {
  if (await nameReleased(timeoutMs)) return;
  const pid = await busOwnerPid(busName);
  if (pid !== undefined) await endProcesses([pid]);
  if (!(await nameReleased(5000))) throw new Error(`a program still owns ${busName}`);
}

async function waitForDriver(port, driver) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * CORVELLA_TRAY_HOST=1: every program gets a stand-in tray host (the sanitizer build needs one,
 * as the tray library's fallback without a host reads out of bounds). Tests that need "no tray
 * host" skip themselves then.
 */
export const trayHostForEveryProgram = process.env.CORVELLA_TRAY_HOST === '1';

/**
 * Starts WebKitWebDriver and, through it, the program with --automation.
 * Returns { browser, stop, pids, output }; stop() ends the session, the program and the driver.
 * `args` are added after --automation (test switches of the test build).
 */
export async function startProgram({ args = [] } = {}) {
  if (!trayHostForEveryProgram) return startProgramItself(args);
  const trayHost = await startTrayHost();
  try {
    const program = await startProgramItself(args);
    return {
      ...program,
      stop: async () => {
        try {
          await program.stop();
        } finally {
          await trayHost.stop();
        }
      },
    };
  } catch (error) {
    await trayHost.stop();
    throw error;
  }
}

async function startProgramItself(args = []) {
  mkdirSync(artifactsDir, { recursive: true });
  await waitForProgramGone();
  const port = await freePort();
  // The program writes to the driver's error output, which it inherits: kept for tests that wait
  // for a line the program logs.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'inherit', 'pipe'] });
  const output = new OutputLines(driver.stderr);
  try {
    await waitForDriver(port, driver);
    const browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'error',
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary: programPath(), args: ['--automation', ...args] },
      },
    });
    // Found now, while the driver is its parent: a session end that hangs must not leave it running.
    const programs = childrenRunning(driver.pid, realpathSync(programPath()));
    const stop = async () => {
      try {
        let timer;
        const hung = new Promise((resolve) => {
          timer = setTimeout(resolve, 10000);
        });
        await Promise.race([browser.deleteSession().catch(() => {}), hung]);
        clearTimeout(timer);
      } finally {
        driver.kill('SIGTERM');
        await endProcesses(programs);
        await waitForProgramGone();
      }
    };
    // `pids`: the program started for this session (its own PID, found from the driver's);
    // `output`: what it (and the driver) wrote to the error output.
    return { browser, stop, pids: programs, output };
  } catch (error) {
    driver.kill('SIGTERM');
    throw error;
  }
}

/** Waits until the page says it has rendered; the load signal alone comes too early. */
export async function waitForPageReady(browser) {
  await browser.waitUntil(
    () => browser.execute(() => document.documentElement.dataset.ready === 'true'),
    { timeout: 15000, timeoutMsg: 'the page never said it was ready' },
  );
}
