// SPDX-License-Identifier: MIT
// Watching again after a login start: exec of the program with --background, with a stored
// session and watching on, to the first listing of the watched folder that reaches the storage
// stand-in; and, alternating with it, a start with its window shown to the monitor drawn as it
// ends up (read off the X server by first_frame, so after the first listing's count is on it)
// beside the first listing sent. Each round waits until the last copy has let go of its bus name.
// Prints the medians, every round and the load; the login screen's own start-up, which the
// monitor's figure goes beside, is timed by startup.mjs.
//
//   unshare -n sh -c 'ip link set lo up && exec scripts/headless.sh node bench/startup/login_start.mjs'
//   CORVELLA_BENCH_ROUNDS (9), CORVELLA_BINARY (build/bench's program),
//   CORVELLA_BENCH_SETTLE_MS (4000: how long the screen must stay as it is)
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { describeLoad, loadMeter, median } from '../lib/measure.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
process.env.CORVELLA_BINARY ??= path.join(repo, 'build', 'bench', 'core', 'corvella-autodownload');
const program = process.env.CORVELLA_BINARY;
const rounds = Number(process.env.CORVELLA_BENCH_ROUNDS ?? 9);
const settleMs = Number(process.env.CORVELLA_BENCH_SETTLE_MS ?? 4000);
const firstFrame = path.join(path.dirname(path.dirname(program)), 'bench', 'first_frame');

const { waitForProgramGone } = await import('../../e2e/lib/program.mjs');
const { startStandins } = await import('../../dev/standins.mjs');
const { signInAndWatch } = await import('../lib/watching.mjs');

const root = mkdtempSync(path.join(os.tmpdir(), 'corvella-login-start-storage-'));
const local = mkdtempSync(path.join(os.tmpdir(), 'corvella-login-start-local-'));
const inbox = path.join(root, 'Storage', 'Inbox');
mkdirSync(inbox, { recursive: true });
for (let i = 0; i < 100; i += 1) writeFileSync(path.join(inbox, `file-${i}.pdf`), `file ${i}\n`);

const isListing = (entry) => /\/dirs\?path=/.test(entry.url) && /Inbox/.test(entry.url);

/** Milliseconds from `started` to the first listing of the watched folder after `seq`. */
async function firstListing(standins, seq, started, child) {
  const deadline = started + 30_000;
  while (!standins.requestLog.since(seq).some(isListing)) {
    if (child.exitCode !== null) throw new Error(`${child.spawnfile} ended with ${child.exitCode}`);
    if (performance.now() > deadline) throw new Error('no listing within 30 s: is it watching?');
    await sleep(2);
  }
  return performance.now() - started;
}

const lastSeq = (standins) => standins.requestLog.since(0).at(-1)?.seq ?? 0;

async function backgroundRound(standins) {
  const seq = lastSeq(standins);
  const started = performance.now();
  const child = spawn(program, ['--background'], { stdio: ['ignore', 'ignore', 'inherit'] });
  try {
    return await firstListing(standins, seq, started, child);
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null) await once(child, 'exit');
    await waitForProgramGone();
  }
}

/** A start with the window shown: exec to the monitor drawn, and to the first listing sent. */
async function shownRound(standins) {
  const seq = lastSeq(standins);
  const started = performance.now();
  const child = spawn(firstFrame, [String(settleMs), program], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  const exited = once(child, 'exit');
  try {
    const listing = await firstListing(standins, seq, started, child);
    const [code] = await exited;
    if (code !== 0) throw new Error(`first_frame ended with ${code}`);
    const drawn = Number(out.trim().split(' ')[0]);
    return { drawn, listing, watching: Math.max(drawn, listing) };
  } finally {
    if (child.exitCode === null) {
      child.kill('SIGTERM');
      await exited;
    }
    await waitForProgramGone();
  }
}

const runsOf = (times) => times.map((t) => t.toFixed(0)).join(' ');

const standins = await startStandins({ storageRoot: root, log: () => {} });
try {
  await signInAndWatch(local);
  const meter = loadMeter();
  const times = [];
  const shown = [];
  for (let round = 0; round < rounds; round += 1) {
    // Alternated, so that a change in the machine's load reaches both kinds alike.
    if (round % 2 === 0) {
      times.push(await backgroundRound(standins));
      shown.push(await shownRound(standins));
    } else {
      shown.push(await shownRound(standins));
      times.push(await backgroundRound(standins));
    }
  }
  console.log(
    `login start (--background, stored session, watching) to the first listing sent: ` +
      `median ${median(times).toFixed(0)} ms over ${rounds} rounds (${runsOf(times)})`,
  );
  const column = (key) => shown.map((round) => round[key]);
  console.log(
    `start with the window shown (stored session, watching) to the monitor drawn with watching ` +
      `resumed: median ${median(column('watching')).toFixed(0)} ms (${runsOf(column('watching'))}); ` +
      `monitor drawn ${median(column('drawn')).toFixed(0)} ms, first listing sent ` +
      `${median(column('listing')).toFixed(0)} ms`,
  );
  console.log(describeLoad(meter.end()));
} finally {
  await standins.close();
  rmSync(root, { recursive: true, force: true });
  rmSync(local, { recursive: true, force: true });
}
