// SPDX-License-Identifier: MIT
// Desktop components that the tests stand in for on their session bus (tools/*.py): each prints
// "ready" once it owns its name.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

/** Starts tools/<tool> with `args`; resolves with { child, stop() } once it owns its name. */
export function startBusStandIn(tool, args = []) {
  const child = spawn(path.resolve(here, '..', 'tools', tool), args, { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let output = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`${tool} did not start`));
    }, 10000);
    const onData = (chunk) => {
      output += chunk;
      if (!output.includes('ready')) return;
      clearTimeout(timer);
      child.stdout.off('data', onData);
      child.stdout.resume();
      resolve({
        child,
        stop: () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once('exit', () => done());
            child.kill('SIGTERM');
          }),
      });
    };
    child.stdout.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${tool} exited with ${code}`));
    });
  });
}
