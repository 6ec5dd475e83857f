// SPDX-License-Identifier: MIT
// What a process writes to its error output, passed on to ours as it comes and kept line by line,
// so that a test can wait for a line the program logs instead of for time to pass.
import { waitFor } from './wait.mjs';

export class OutputLines {
  #lines = [];
  #partial = '';

  /** Passes `stream` on to `echo` and keeps its lines. */
  constructor(stream, echo = process.stderr) {
    // The program's own helpers may keep the stream open after it ends: that must not keep us.
    stream.unref?.();
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      echo?.write(chunk);
      const parts = (this.#partial + chunk).split('\n');
      this.#partial = parts.pop();
      this.#lines.push(...parts);
    });
  }

  /** How many whole lines came so far: a mark to read what comes after it. */
  mark() {
    return this.#lines.length;
  }

  /** The whole lines after `from`. */
  since(from = 0) {
    return this.#lines.slice(from);
  }

  /** Waits for a line after `from` that matches `pattern`; answers it. */
  waitForLine(pattern, { from = 0, timeoutMs = 20000 } = {}) {
    return waitFor(() => this.since(from).find((line) => pattern.test(line)), `a line like ${pattern}`, timeoutMs);
  }
}
