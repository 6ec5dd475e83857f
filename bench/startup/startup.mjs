// SPDX-License-Identifier: MIT
// Start-up: exec to the login screen drawn (first shown as it ends up) and settled (no change
// after it but a blinking cursor), against WebKitGTK's own MiniBrowser showing a static
// copy of that screen of the same size (the same markup, styles, fonts and logo, padded to the
// bytes of the page's HTML, script and style). Both are timed by first_frame on the same display,
// alternating, each run with empty data and cache folders. Prints the medians and the load.
//
//   unshare -n sh -c 'ip link set lo up && exec scripts/headless.sh node bench/startup/startup.mjs'
//
// CORVELLA_BENCH_BASELINE=<another build of the program> times that one too, in the same rounds,
// to compare two builds on a machine whose load moves.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describeLoad, loadMeter, median } from '../lib/measure.mjs';
import { miniBrowser, staticLoginPage } from '../lib/static-login.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = process.env.CORVELLA_BENCH_BUILD ?? path.join(repo, 'build', 'bench');
const program = process.env.CORVELLA_BINARY ?? path.join(buildDir, 'core', 'corvella-autodownload');
process.env.CORVELLA_BINARY = program;
const firstFrame = path.join(buildDir, 'bench', 'first_frame');
const baseline = process.env.CORVELLA_BENCH_BASELINE;
const rounds = Number(process.env.CORVELLA_BENCH_ROUNDS ?? 9);
const settleMs = Number(process.env.CORVELLA_BENCH_SETTLE_MS ?? 4000);
// The browser's toolbar, whose load indicator goes on changing after the page is drawn.
const TOOLBAR_ROWS = '40';

/**
 * One timed run. Another run's program may still hold the single-instance name for a moment
 * after it ended, and then this start only hands over and exits: such a run is tried again.
 */
function runFirstFrame(command, env) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return execFileSync(firstFrame, [String(settleMs), ...command], { env, encoding: 'utf8' });
    } catch (error) {
      if (attempt === 3 || !String(error.stderr).includes('already running')) throw error;
      console.log(`a run found the previous program still running; run again`);
      execFileSync('sleep', ['1']);
    }
  }
}

/** Milliseconds from exec to the finished screen, with private, empty data and cache folders. */
function timeOnce(command, extraEnv) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'corvella-startup-'));
  try {
    const env = {
      ...process.env,
      ...extraEnv,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
    };
    const out = runFirstFrame(command, env);
    const [drawn, settled] = out.trim().split(' ').map(Number);
    return { drawn, settled };
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

const pageDir = mkdtempSync(path.join(os.tmpdir(), 'corvella-static-'));
try {
  const page = await staticLoginPage(pageDir, buildDir);
  console.log(
    `static page: ${page.bytes} bytes (the program's page: ${page.want} bytes of HTML, script and style)`,
  );
  // The program draws without accelerated compositing; the browser is timed both as it comes and
  // drawing the same way, so that the floor is the faster of the two.
  const contenders = [
    { name: 'program, login screen', command: [program], env: {}, runs: [] },
    {
      name: 'MiniBrowser, static page',
      command: [miniBrowser, `file://${page.file}`],
      env: { FIRST_FRAME_SKIP_ROWS: TOOLBAR_ROWS },
      runs: [],
    },
    {
      name: 'MiniBrowser without accelerated compositing',
      command: [miniBrowser, `file://${page.file}`],
      env: { FIRST_FRAME_SKIP_ROWS: TOOLBAR_ROWS, WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
      runs: [],
    },
  ];
  if (baseline !== undefined && baseline !== '') {
    contenders.push({ name: `baseline ${baseline}`, command: [baseline], env: {}, runs: [] });
  }
  const meter = loadMeter();
  for (let round = 0; round < rounds; round += 1) {
    for (let step = 0; step < contenders.length; step += 1) {
      const contender = contenders[(round + step) % contenders.length];
      contender.runs.push(timeOnce(contender.command, contender.env));
    }
  }
  const load = meter.end();
  const mid = (runs, key) => median(runs.map((run) => run[key]));
  for (const key of ['drawn', 'settled']) {
    for (const { name, runs } of contenders) {
      console.log(
        `${key}, exec to ${name}: median ${mid(runs, key).toFixed(0)} ms; runs ${runs.map((run) => run[key].toFixed(0)).join(' ')}`,
      );
    }
    const [ours, ...floors] = contenders.slice(0, 3).map(({ runs }) => mid(runs, key));
    console.log(
      `${key}: ratio to the faster MiniBrowser ${(ours / Math.min(...floors)).toFixed(2)}`,
    );
    if (contenders.length > 3) {
      console.log(
        `${key}: ratio to the baseline ${(ours / mid(contenders[3].runs, key)).toFixed(2)}`,
      );
    }
  }
  console.log(describeLoad(load));
} finally {
  rmSync(pageDir, { recursive: true, force: true });
}
