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
//   CORVELLA_BINARY (build/bench's program), CORVELLA_BENCH_SETTLE_MS (8000: start to first sample),
//   CORVELLA_BENCH_MAPPINGS (0; N prints, per process, the N mappings furthest above MiniBrowser's)
import { execFileSync, spawn } from 'node:child_process';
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
  mappingsKiB,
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
const MAPPINGS = Number(process.env.CORVELLA_BENCH_MAPPINGS ?? 0);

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
  const mappings = chosen.rows.map((row) => mappingsKiB(row.pid) ?? new Map());
  let backingKiB = 0;
  for (const byName of mappings) {
    for (const [name, kib] of byName) if (name.startsWith('/SYSV')) backingKiB += kib.pss;
  }
  console.log(
    `of which the window's backing store (X shared memory): ${(backingKiB / 1024).toFixed(1)} MiB PSS`,
  );
  return { ...chosen, anonymous: anonymous.total, mappings };
}

/** A process's part in the engine: the window's own process, or the engine's helper by its name. */
const role = (row, index) => (index === 0 ? 'window' : row.name);

/**
 * Per process, the mappings where the program's PSS is furthest from MiniBrowser's: which library,
 * file or kind of anonymous memory the difference is made of.
 */
function printMappingDifferences(ours, floor) {
  const floorByRole = new Map(floor.rows.map((row, i) => [role(row, i), floor.mappings[i]]));
  ours.rows.forEach((row, i) => {
    const mine = ours.mappings[i];
    const theirs = floorByRole.get(role(row, i)) ?? new Map();
    if (!mine) return;
    const names = new Set([...mine.keys(), ...theirs.keys()]);
    const zero = { pss: 0, uss: 0, anonymous: 0 };
    const rows = [...names]
      .map((name) => {
        const a = mine.get(name) ?? zero;
        const b = theirs.get(name) ?? zero;
        return {
          name,
          pss: a.pss - b.pss,
          uss: a.uss - b.uss,
          anonymous: a.anonymous - b.anonymous,
          ours: a.pss,
        };
      })
      .sort((x, y) => Math.abs(y.pss) - Math.abs(x.pss))
      .slice(0, MAPPINGS);
    console.log(
      `  ${role(row, i)} (pid ${row.pid}) against MiniBrowser's, PSS / USS / anonymous KiB:`,
    );
    for (const one of rows) {
      const sign = (n) => (n > 0 ? `+${n}` : String(n));
      console.log(
        `    ${sign(one.pss).padStart(7)} ${sign(one.uss).padStart(7)} ${sign(one.anonymous).padStart(7)}  ` +
          `(ours ${String(one.ours).padStart(6)})  ${one.name}`,
      );
    }
  });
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

// The program's window (application.cpp's first size); MiniBrowser's toolbar is 40 rows high.
const WINDOW = { width: 1020, height: 720 };
const TOOLBAR_ROWS = 40;

/**
 * MiniBrowser opens at 1024 × 768 with its toolbar, whatever it is asked: it is brought to the
 * program's page area, so that the windows' backing stores (X shared memory, counted in PSS) and
 * the drawn page are the same size on both sides.
 */
function resizeWindowsOf(pid) {
  const ids = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid)], {
    encoding: 'utf8',
  })
    .split('\n')
    .filter((id) => id !== '');
  for (const id of ids) {
    execFileSync('xdotool', [
      'windowsize',
      id,
      String(WINDOW.width),
      String(WINDOW.height + TOOLBAR_ROWS),
    ]);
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
    const sized = async (pid) => {
      resizeWindowsOf(pid);
      await sleep(2000);
      return settledFootprint(pid);
    };
    return await runDirect(sized, [miniBrowser, `file://${file}`], env);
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
  if (MAPPINGS > 0) printMappingDifferences(login, floor);
  console.log(describeLoad(meter.end()));
  if (minutes > 0) await watchingFigures(floor);
} finally {
  await standins.close();
  rmSync(pageDir, { recursive: true, force: true });
  rmSync(root, { recursive: true, force: true });
  rmSync(local, { recursive: true, force: true });
}

async function watchingFigures(floor) {
  await signInAndWatch(local);

  await runDirect(async (pid) => {
    const watchMeter = loadMeter();
    const watching = await settledFootprint(pid);
    printFootprint(`watching ${files} unchanged files`, watching);
    console.log(
      `watching above MiniBrowser: ${(watching.total - floor.total).toFixed(1)} MiB PSS, ` +
        `${(watching.uss - floor.uss).toFixed(1)} MiB USS, ` +
        `${(watching.anonymous - floor.anonymous).toFixed(1)} MiB anonymous`,
    );
    if (MAPPINGS > 0) printMappingDifferences(watching, floor);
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
