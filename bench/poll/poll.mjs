// SPDX-License-Identifier: MIT
// What one poll costs inside the real program: its own engine, bridge and core, against the
// stand-ins, with 1,000 / 10,000 / 100,000 files in the watched folder, first unchanged and then
// with one file growing between polls. For each case it prints the CPU time per poll of the core
// (the program's own process) beside that of the page's web process and the network process, all
// read from /proc for the tree under the program's PID. The stand-ins' own work (listing a folder
// from disk) runs in this process and is never counted.
//
//   unshare -n sh -c 'ip link set lo up && exec scripts/headless.sh node bench/poll/poll.mjs'
//   CORVELLA_BENCH_SIZES (1000,10000,100000), CORVELLA_BENCH_SECONDS (30 per case),
//   CORVELLA_BINARY (build/bench's program)
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { appendFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import {
  cpuSeconds,
  describeLoad,
  loadMeter,
  memoryMiB,
  processName,
  processTree,
} from '../lib/measure.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
process.env.CORVELLA_BINARY ??= path.join(repo, 'build', 'bench', 'core', 'corvella-autodownload');
const program = process.env.CORVELLA_BINARY;
const sizes = (process.env.CORVELLA_BENCH_SIZES ?? '1000,10000,100000').split(',').map(Number);
const seconds = Number(process.env.CORVELLA_BENCH_SECONDS ?? 30);

// The program's module first: it names the stand-ins' ports the program was built with.
const { waitForProgramGone } = await import('../../e2e/lib/program.mjs');
const { startStandins } = await import('../../dev/standins.mjs');
const { polls, signInAndWatch } = await import('../lib/watching.mjs');

const root = mkdtempSync(path.join(os.tmpdir(), 'corvella-poll-storage-'));
const local = mkdtempSync(path.join(os.tmpdir(), 'corvella-poll-local-'));
const inbox = path.join(root, 'Storage', 'Inbox');

function fill(count) {
  rmSync(inbox, { recursive: true, force: true });
  mkdirSync(inbox, { recursive: true });
  for (let i = 0; i < count; i += 1) writeFileSync(path.join(inbox, `file-${i}.pdf`), `file ${i}\n`);
}

const lastSeq = (standins) => standins.requestLog.since(0).at(-1)?.seq ?? 0;

/** CPU seconds of each process of the tree, by role. */
function cpuByRole(pid) {
  const roles = { core: 0, page: new Map(), network: 0, other: 0 };
  for (const one of processTree(pid)) {
    const name = processName(one) ?? '';
    const cpu = cpuSeconds(one);
    if (one === pid) roles.core += cpu;
    else if (name.startsWith('WebKitWebProces')) roles.page.set(one, cpu);
    else if (name.startsWith('WebKitNetworkPr')) roles.network += cpu;
    else roles.other += cpu;
  }
  return roles;
}

/**
 * Waits for the next listing of the watched folder after `seq` at the storage server (the proxy
 * logs each one too, so counting both would halve every figure); returns its seq.
 */
async function nextListing(standins, seq, deadlineMs) {
  const deadline = Date.now() + deadlineMs;
  for (;;) {
    const found = standins.requestLog
      .since(seq)
      .find(
        (entry) => entry.service === 'storage' && /\/dirs\?path=/.test(entry.url) && /Inbox/.test(entry.url),
      );
    if (found) return found.seq;
    if (Date.now() > deadline) throw new Error('no poll reached the storage stand-in: is the program watching?');
    await sleep(5);
  }
}

// The window runs from one listing's arrival at the stand-in to a later one's, so that it holds
// whole polls: each one's answer, parse, walk and redraw, and nothing of a poll half done.
async function measureCase(standins, pid, title) {
  const meter = loadMeter();
  let seq = await nextListing(standins, lastSeq(standins), 120_000);
  const before = cpuByRole(pid);
  const started = Date.now();
  let count = 0;
  while (count === 0 || Date.now() - started < seconds * 1000) {
    seq = await nextListing(standins, seq, 120_000);
    count += 1;
  }
  const after = cpuByRole(pid);
  const wall = (Date.now() - started) / 1000;
  const per = (value) => `${((value * 1000) / count).toFixed(1)} ms`;
  // Both web processes are shown: the main window's page and the hidden sign-in window's.
  const pages = [...after.page].map(([one, cpu]) => per(cpu - (before.page.get(one) ?? 0)));
  const total =
    after.core - before.core + after.network - before.network + after.other - before.other +
    [...after.page].reduce((sum, [one, cpu]) => sum + cpu - (before.page.get(one) ?? 0), 0);
  console.log(
    `${title}: ${count} polls over ${wall.toFixed(0)} s; CPU per poll: core ${per(after.core - before.core)}, ` +
      `page ${pages.join(' + ')}, network process ${per(after.network - before.network)}; ` +
      `whole tree ${per(total)}, ${((100 * total) / wall).toFixed(2)} % of a core`,
  );
  console.log(`  ${describeLoad(meter.end())}`);
}

function coreMemory(pid) {
  const memory = memoryMiB(pid);
  return memory === null ? '—' : `${memory.pss.toFixed(1)} MiB PSS (USS ${memory.uss.toFixed(1)} MiB)`;
}

/** The core's own memory watching 10 files, the reference for the large folders' figures. */
async function smallFolderMemory(standins) {
  fill(10);
  const child = spawn(program, [], { stdio: ['ignore', 'ignore', 'inherit'] });
  try {
    const seq = lastSeq(standins);
    while (polls(standins, seq) < 3) {
      if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
      await sleep(250);
    }
    return coreMemory(child.pid);
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null) await once(child, 'exit');
    await waitForProgramGone();
  }
}
let idleCore = '—';

async function runSize(standins, files) {
  fill(files);
  const child = spawn(program, [], { stdio: ['ignore', 'ignore', 'inherit'] });
  try {
    // Until the start's listing and two polls have gone by, a large folder is still being absorbed
    // (the first poll after the start always reads the listing in full).
    const seq = lastSeq(standins);
    // A busy machine takes minutes over a start of 100,000 files; a start that never polls still fails.
    const deadline = Date.now() + 120_000 + files * 3;
    while (polls(standins, seq) < 3) {
      if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
      if (Date.now() > deadline) throw new Error('the program never polled');
      await sleep(250);
    }
    await measureCase(standins, child.pid, `${files} files, unchanged`);
    // One file grows faster than the polls come, so every listing differs from the last in one
    // size and that file never becomes stable (nothing is downloaded meanwhile).
    const grown = path.join(inbox, 'file-0.pdf');
    const timer = setInterval(() => appendFileSync(grown, 'x'), 1000);
    try {
      await measureCase(standins, child.pid, `${files} files, one changing`);
    } finally {
      clearInterval(timer);
    }
    const watching = coreMemory(child.pid);
    // What the core keeps for a large listing must go again once the folder is small.
    fill(10);
    const shrunk = lastSeq(standins);
    while (polls(standins, shrunk) < 3) await sleep(250);
    console.log(
      `core memory watching ${files} files: ${watching}; after the folder shrank to 10 files: ` +
        `${coreMemory(child.pid)}; a fresh start watching 10 files: ${idleCore}`,
    );
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null) await once(child, 'exit');
  }
}

fill(10);
const standins = await startStandins({ storageRoot: root, log: () => {} });
try {
  // Signed in and watching once through WebDriver; each later start resumes watching by itself.
  await signInAndWatch(local);
  console.log(`rounds: one run of ${seconds} s per case; program ${program}`);
  idleCore = await smallFolderMemory(standins);
  for (const files of sizes) await runSize(standins, files);
} finally {
  await standins.close();
  rmSync(root, { recursive: true, force: true });
  rmSync(local, { recursive: true, force: true });
}
