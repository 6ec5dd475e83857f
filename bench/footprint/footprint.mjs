// SPDX-License-Identifier: MIT
// Footprint of the real program against the stand-ins: PSS of each of its processes at the login
// screen and while watching an unchanged folder, and the CPU time of all of them per poll over a
// few minutes. Beside the login screen, in the same run, WebKitGTK's own MiniBrowser showing a
// static copy of that screen, drawn as the program draws (without accelerated compositing): the
// engine's floor. The processes are the tree under the program's own PID. The program is started
// directly (as a user starts it); a WebDriver session only signs in and starts watching between
// the two measurements, and the second start resumes watching by itself.
//
//   unshare -n sh -c 'ip link set lo up && exec scripts/headless.sh node bench/footprint/footprint.mjs'
//   CORVELLA_BENCH_FILES (1000), CORVELLA_BENCH_MINUTES (3; 0 measures the login screen only),
//   CORVELLA_BINARY (build/bench's program), CORVELLA_BENCH_SETTLE_MS (8000: start to first sample)
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import {
  cpuSeconds,
  describeLoad,
  footprint,
  loadMeter,
  median,
  printFootprint,
  processTree,
} from '../lib/measure.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
process.env.CORVELLA_BINARY ??= path.join(repo, 'build', 'bench', 'core', 'corvella-autodownload');
const program = process.env.CORVELLA_BINARY;
const files = Number(process.env.CORVELLA_BENCH_FILES ?? 1000);
const minutes = Number(process.env.CORVELLA_BENCH_MINUTES ?? 3);
const SETTLE_MS = Number(process.env.CORVELLA_BENCH_SETTLE_MS ?? 8000);

// The program's module first: it names the stand-ins' ports the program was built with.
await import('../../e2e/lib/program.mjs');
const { startStandins } = await import('../../dev/standins.mjs');
const { polls, signInAndWatch } = await import('../lib/watching.mjs');
const { miniBrowser, staticLoginPage } = await import('../lib/static-login.mjs');

/**
 * Anonymous memory of each process (heaps, the script engine's, caches) in MiB. Unlike USS it does
 * not fall when another program maps the same libraries, which turns their pages shared.
 */
function anonymousMiB(sample) {
  const rows = sample.rows.map((row) => {
    try {
      const rollup = readFileSync(`/proc/${row.pid}/smaps_rollup`, 'utf8');
      return { name: row.name, mib: Number(/^Anonymous:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024 };
    } catch {
      return { name: row.name, mib: 0 };
    }
  });
  return { rows, total: rows.reduce((sum, row) => sum + row.mib, 0) };
}

/** The median of three samples a second apart, by total; its rows are printed. */
async function settledFootprint(pid) {
  const samples = [];
  for (let i = 0; i < 3; i += 1) {
    samples.push(footprint(pid));
    await sleep(1000);
  }
  const middle = median(samples.map((s) => s.total));
  const chosen = samples.find((s) => s.total === middle) ?? samples[0];
  const anonymous = anonymousMiB(chosen);
  console.log(
    `anonymous memory: ${anonymous.total.toFixed(1)} MiB ` +
      `(${anonymous.rows.map((row) => `${row.name} ${row.mib.toFixed(1)}`).join(', ')})`,
  );
  return { ...chosen, anonymous: anonymous.total };
}

async function runDirect(body, command = [program], env = process.env) {
  const child = spawn(command[0], command.slice(1), {
    stdio: ['ignore', 'ignore', 'inherit'],
    env,
  });
  try {
    await sleep(SETTLE_MS);
    if (child.exitCode !== null) throw new Error(`${command[0]} ended with ${child.exitCode}`);
    return await body(child.pid);
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null) await once(child, 'exit');
  }
}

/** MiniBrowser with data and cache folders of its own, so that nothing of an earlier run is kept. */
async function miniBrowserFootprint(file) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'corvella-footprint-browser-'));
  try {
    const env = {
      ...process.env,
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
    };
    return await runDirect((pid) => settledFootprint(pid), [miniBrowser, `file://${file}`], env);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

const treeCpu = (pid) => processTree(pid).reduce((sum, one) => sum + cpuSeconds(one), 0);

const root = mkdtempSync(path.join(os.tmpdir(), 'corvella-footprint-storage-'));
const local = mkdtempSync(path.join(os.tmpdir(), 'corvella-footprint-local-'));
const inbox = path.join(root, 'Storage', 'Inbox');
mkdirSync(inbox, { recursive: true });
for (let i = 0; i < files; i += 1) writeFileSync(path.join(inbox, `file-${i}.pdf`), `file ${i}\n`);
const standins = await startStandins({ storageRoot: root, log: () => {} });
const pageDir = mkdtempSync(path.join(os.tmpdir(), 'corvella-footprint-static-'));
try {
  const page = await staticLoginPage(pageDir, path.resolve(path.dirname(program), '..'));
  const meter = loadMeter();
  const login = await runDirect((pid) => settledFootprint(pid));
  printFootprint('login screen', login);
  const floor = await miniBrowserFootprint(page.file);
  printFootprint('MiniBrowser on a static copy of the login screen', floor);
  console.log(
    `login screen above MiniBrowser: ${(login.total - floor.total).toFixed(1)} MiB PSS, ` +
      `${(login.uss - floor.uss).toFixed(1)} MiB USS, ` +
      `${(login.anonymous - floor.anonymous).toFixed(1)} MiB anonymous`,
  );
  console.log(describeLoad(meter.end()));
  if (minutes > 0) await watchingFigures();
} finally {
  await standins.close();
  rmSync(pageDir, { recursive: true, force: true });
  rmSync(root, { recursive: true, force: true });
  rmSync(local, { recursive: true, force: true });
}

async function watchingFigures() {
  await signInAndWatch(local);

  await runDirect(async (pid) => {
    const watchMeter = loadMeter();
    const watching = await settledFootprint(pid);
    printFootprint(`watching ${files} unchanged files`, watching);
    const seq = standins.requestLog.since(0).at(-1)?.seq ?? 0;
    const cpuBefore = treeCpu(pid);
    const started = Date.now();
    await sleep(minutes * 60_000);
    const cpu = treeCpu(pid) - cpuBefore;
    const wall = (Date.now() - started) / 1000;
    const count = polls(standins, seq);
    if (count === 0)
      throw new Error('no poll reached the storage stand-in: is the program watching?');
    console.log(
      `CPU while watching: ${(cpu * 1000).toFixed(0)} ms over ${wall.toFixed(0)} s and ${count} polls: ` +
        `${((cpu * 1000) / count).toFixed(1)} ms per poll, ${((100 * cpu) / wall).toFixed(2)} % of a core`,
    );
    console.log(describeLoad(watchMeter.end()));
  });
}
