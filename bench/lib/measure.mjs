// SPDX-License-Identifier: MIT
// What every benchmark prints beside its figures: the machine's load, medians, and the program's
// processes found from its own PID (never by name), with their memory and CPU time.
import { readdirSync, readFileSync } from 'node:fs';
import os from 'node:os';

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Busy and total jiffies of the whole machine, to tell how much else ran during a measurement. */
function machineTicks() {
  const fields = readFileSync('/proc/stat', 'utf8')
    .split('\n')[0]
    .trim()
    .split(/\s+/)
    .slice(1)
    .map(Number);
  const total = fields.reduce((a, b) => a + b, 0);
  const idle = fields[3] + (fields[4] ?? 0);
  return { busy: total - idle, total };
}

/** Starts watching the machine's load; `.end()` says how busy it was meanwhile, in cores. */
export function loadMeter() {
  const before = machineTicks();
  return {
    end() {
      const after = machineTicks();
      const share = (after.busy - before.busy) / Math.max(1, after.total - before.total);
      return {
        busyCores: share * os.cpus().length,
        cores: os.cpus().length,
        loadavg: os.loadavg()[0],
      };
    },
  };
}

export function describeLoad({ busyCores, cores, loadavg }) {
  return `machine load: ${busyCores.toFixed(2)} of ${cores} cores busy on average, 1-min load average ${loadavg.toFixed(2)}`;
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
}

/** `pid` and every process below it. */
export function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(entry);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const queue = [Number(pid)];
  while (queue.length > 0) {
    const next = queue.shift();
    tree.push(next);
    queue.push(...(children.get(next) ?? []));
  }
  return tree;
}

/** The short name of a process (its executable's last path part), or null once it has ended. */
export function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
}

/**
 * Proportional and unique set sizes in MiB, or null once the process has ended. PSS shares each
 * page among every process on the machine that maps it, so other programs using the same
 * libraries lower it; USS (pages of this process alone) does not move with them.
 */
export function memoryMiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? NaN);
    const pss = kib('Pss');
    if (Number.isNaN(pss)) return null;
    return { pss: pss / 1024, uss: (kib('Private_Clean') + kib('Private_Dirty')) / 1024 };
  } catch {
    return null;
  }
}

/** Processes on the machine, outside `tree`, that map the web engine's library: they share its pages. */
export function otherEngineUsers(tree) {
  const ours = new Set(tree);
  let count = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || ours.has(Number(entry))) continue;
    try {
      if (readFileSync(`/proc/${entry}/maps`, 'utf8').includes('libwebkit2gtk')) count += 1;
    } catch {
      // ended, or not ours to read
    }
  }
  return count;
}

/** User plus system CPU time of one process, in seconds (0 once it has ended). */
export function cpuSeconds(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
  } catch {
    return 0;
  }
}

/** PSS and USS of every process of the tree under `pid`, with their names, and the sums. */
export function footprint(pid) {
  const rows = [];
  const tree = processTree(pid);
  for (const one of tree) {
    const memory = memoryMiB(one);
    const name = processName(one);
    if (memory !== null && name !== null) rows.push({ pid: one, name, ...memory });
  }
  return {
    rows,
    total: rows.reduce((sum, row) => sum + row.pss, 0),
    uss: rows.reduce((sum, row) => sum + row.uss, 0),
    others: otherEngineUsers(tree),
  };
}

export function printFootprint(title, { rows, total, uss, others }) {
  console.log(
    `${title}: ${total.toFixed(1)} MiB PSS (USS ${uss.toFixed(1)} MiB) in ${rows.length} processes; ` +
      `${others} other processes on the machine share the web engine's pages`,
  );
  for (const row of rows) {
    console.log(
      `  ${row.name.padEnd(16)} pid ${String(row.pid).padEnd(8)} PSS ${row.pss.toFixed(1).padStart(6)} MiB  USS ${row.uss.toFixed(1).padStart(6)} MiB`,
    );
  }
}

/**
 * PSS, USS and anonymous memory of one process by what is mapped, in KiB: each file by its name,
 * anonymous memory as "[anon]", "[heap]", "[stack]" and the like, shared memory as "memfd:…" or
 * "/dev/shm/…". Null once the process has ended.
 */
export function mappingsKiB(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return null;
  }
  const byName = new Map();
  let current = null;
  for (const line of text.split('\n')) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (header) {
      const name = header[1].replace(/ \(deleted\)$/, '') || '[anon]';
      current = byName.get(name) ?? { pss: 0, uss: 0, anonymous: 0 };
      byName.set(name, current);
      continue;
    }
    const field = /^(Pss|Private_Clean|Private_Dirty|Anonymous):\s+(\d+) kB/.exec(line);
    if (!field || current === null) continue;
    const kib = Number(field[2]);
    if (field[1] === 'Pss') current.pss += kib;
    else if (field[1] === 'Anonymous') current.anonymous += kib;
    else current.uss += kib;
  }
  return byName;
}
