// SPDX-License-Identifier: MIT
// Soak run of the whole program against the stand-ins: files arrive in the watched folder over a
// stretch of time while a share of the downloads fail transiently at random. At the end every file
// must be on disk exactly once and byte-identical, with no temporary file left, and the program's memory
// should be flat. Prints the figures. Not part of the test command:
//
//   ./scripts/build.sh test
//   CORVELLA_SOAK_FILES=500 CORVELLA_SOAK_MINUTES=10 scripts/headless.sh node bench/soak/soak.mjs
import { createHash, randomBytes, randomInt } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { startStandins } from '../../dev/standins.mjs';
import { chooseFolders, signInByCode, startFresh, startWatching } from '../../e2e/lib/flows.mjs';
import { startProgram } from '../../e2e/lib/program.mjs';
import { describeLoad, footprint, loadMeter } from '../lib/measure.mjs';

const files = Number(process.env.CORVELLA_SOAK_FILES ?? 500);
const minutes = Number(process.env.CORVELLA_SOAK_MINUTES ?? 10);
const failShare = Number(process.env.CORVELLA_SOAK_FAIL_SHARE ?? 0.1);

/**
 * PSS of the program's own process tree (from the PID its session started, never found by name:
 * another copy may run), in MiB. RSS would count each shared library page once per process.
 */
function memoryMiB() {
  if (program.pids.length !== 1) throw new Error(`expected one program, found ${program.pids.length}`);
  return footprint(program.pids[0]).total;
}

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

const root = mkdtempSync(path.join(os.tmpdir(), 'corvella-soak-storage-'));
const local = mkdtempSync(path.join(os.tmpdir(), 'corvella-soak-local-'));
const inbox = path.join(root, 'Storage', 'Inbox');
mkdirSync(inbox, { recursive: true });
const standins = await startStandins({ storageRoot: root, log: () => {} });
const program = await startProgram();
const meter = loadMeter();
const expected = new Map();
const memory = [];
let injected = 0;
const faulty = [];
try {
  await startFresh(program.browser);
  await signInByCode(program.browser);
  await chooseFolders(program.browser, 'Inbox', local);
  await startWatching(program.browser);
  // Files present when watching starts are the baseline and, rightly, never downloaded.
  await sleep(6000);
  memory.push(memoryMiB());

  const gapMs = (minutes * 60_000) / files;
  for (let i = 0; i < files; i += 1) {
    const name = `file-${String(i).padStart(4, '0')}.bin`;
    const bytes = randomBytes(randomInt(1, 512 * 1024));
    if (Math.random() < failShare) {
      const kind = ['status', 'reset', 'short'][randomInt(3)];
      standins.faults.addDownload({ kind, status: 503, path: `/Storage/Inbox/${name}`, count: 1 });
      injected += 1;
      faulty.push(`${name}:${kind}`);
    }
    writeFileSync(path.join(inbox, name), bytes);
    expected.set(name, sha(bytes));
    if (i % 50 === 49) memory.push(memoryMiB());
    await sleep(gapMs);
  }

  const deadline = Date.now() + 120_000;
  while (readdirSync(local).length < files && Date.now() < deadline) await sleep(1000);
  memory.push(memoryMiB());

  const present = readdirSync(local);
  const parts = present.filter((name) => name.endsWith('.corvella-tmp'));
  const missing = [...expected.keys()].filter((name) => !present.includes(name));
  const different = [...expected].filter(
    ([name, digest]) => present.includes(name) && sha(readFileSync(path.join(local, name))) !== digest,
  );
  const downloads = standins.requestLog
    .since(0)
    .filter((entry) => /\/files\?/.test(entry.url ?? entry.path ?? '') && (entry.status ?? 200) === 200).length;
  console.log(`files: ${files} over ${minutes} min, transient faults injected: ${injected} (${faulty.join(' ')})`);
  console.log(`on disk: ${present.length - parts.length}, missing: ${missing.length}, different: ${different.length}, temporaries left: ${parts.length}`);
  console.log(`file responses logged by the stand-ins (proxy and storage server each log one per download): ${downloads}`);
  console.log(`program memory (MiB PSS, its process tree): ${memory.map((m) => m.toFixed(0)).join(' ')}`);
  console.log(`rounds: one run; ${describeLoad(meter.end())}`);
  if (missing.length > 0) console.log(`missing: ${missing.join(' ')}; faults left: ${JSON.stringify(standins.faults.list())}`);
  const ok = missing.length === 0 && different.length === 0 && parts.length === 0;
  console.log(ok ? 'soak: passed' : 'soak: FAILED');
  process.exitCode = ok ? 0 : 1;
} finally {
  await program.stop();
  await standins.close();
  rmSync(root, { recursive: true, force: true });
  rmSync(local, { recursive: true, force: true });
}
