// SPDX-License-Identifier: MIT
// A stand-in tray host on the test's session bus (tools/tray-host.py). Start it before the
// program for "a panel with a tray"; leave it out for "no tray host".
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.resolve(here, '..', 'tools', 'tray-host.py');

/** Starts the tray host; resolves with stop() once it owns the watcher's name. */
export function startTrayHost() {
  const child = spawn(script, [], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let output = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error('the tray host did not start'));
    }, 10000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (!output.includes('ready')) return;
      clearTimeout(timer);
      resolve({
        stop: () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once('exit', () => done());
            child.kill('SIGTERM');
          }),
      });
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the tray host exited with ${code}`));
    });
  });
}
