// SPDX-License-Identifier: MIT
// Watching again after a login start: exec of the program with --background, with a stored
// session and watching on, to the first listing of the watched folder that reaches the storage
// stand-in. Rounds alternate nothing else; each waits until the last copy has let go of its bus
// name. Prints the median, every round and the load. The login screen's own start-up is timed by
// startup.mjs.
//
//   unshare -n sh -c 'ip link set lo up && exec scripts/headless.sh node bench/startup/login_start.mjs'
//   CORVELLA_BENCH_ROUNDS (9), CORVELLA_BINARY (build/bench's program)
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

const { waitForProgramGone } = await import('../../e2e/lib/program.mjs');
const { startStandins } = await import('../../dev/standins.mjs');
const { signInAndWatch } = await import('../lib/watching.mjs');

const root = mkdtempSync(path.join(os.tmpdir(), 'corvella-login-start-storage-'));
const local = mkdtempSync(path.join(os.tmpdir(), 'corvella-login-start-local-'));
const inbox = path.join(root, 'Storage', 'Inbox');
mkdirSync(inbox, { recursive: true });
for (let i = 0; i < 100; i += 1) writeFileSync(path.join(inbox, `file-${i}.pdf`), `file ${i}\n`);

const isListing = (entry) => /\/dirs\?path=/.test(entry.url) && /Inbox/.test(entry.url);

async function oneRound(standins) {
  const seq = standins.requestLog.since(0).at(-1)?.seq ?? 0;
  const started = performance.now();
  const child = spawn(program, ['--background'], { stdio: ['ignore', 'ignore', 'inherit'] });
  try {
    const deadline = started + 30_000;
    while (!standins.requestLog.since(seq).some(isListing)) {
      if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
      if (performance.now() > deadline) throw new Error('no listing within 30 s: is it watching?');
      await sleep(2);
    }
    return performance.now() - started;
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null) await once(child, 'exit');
    await waitForProgramGone();
  }
}

const standins = await startStandins({ storageRoot: root, log: () => {} });
try {
  await signInAndWatch(local);
  const meter = loadMeter();
  const times = [];
  for (let round = 0; round < rounds; round += 1) times.push(await oneRound(standins));
  console.log(
    `login start (--background, stored session, watching) to the first listing sent: ` +
      `median ${median(times).toFixed(0)} ms over ${rounds} rounds (${times.map((t) => t.toFixed(0)).join(' ')})`,
  );
  console.log(describeLoad(meter.end()));
} finally {
  await standins.close();
  rmSync(root, { recursive: true, force: true });
  rmSync(local, { recursive: true, force: true });
}
