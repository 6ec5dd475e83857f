// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, readFileSync, statSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { json, request, tempDir, testCa } from './helpers.mjs';

const START = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'start.mjs');

async function waitFor(check, what) {
  for (let i = 0; i < 200; i += 1) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

const refused = (port) =>
  new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => {
      socket.destroy();
      resolve(false);
    });
    socket.on('error', () => resolve(true));
  });

describe('start.mjs', () => {
  it('prints the login code and the folder, serves, and stops everything on Ctrl-C', async (t) => {
    const root = tempDir('demo');
    const ready = path.join(tempDir('ready'), 'ready.json');
    const child = spawn(
      process.execPath,
      [
        START,
        root,
        '--login-code',
        '246810',
        '--ready-file',
        ready,
        '--direct-api-key',
        '--secret-file',
        path.join(tempDir('secret'), 'member-secret'),
      ],
      {
        env: {
          ...process.env,
          CORVELLA_CA_DIR: testCa().dir,
          CORVELLA_BACKEND_PORT: '0',
          CORVELLA_STORAGE_PORT: '0',
          CORVELLA_MEMBERS_PORT: '0',
          CORVELLA_CONTROL_PORT: '0',
        },
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );
    t.after(() => child.exitCode === null && child.kill('SIGKILL'));
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    await waitFor(() => existsSync(ready) || child.exitCode !== null, 'the stand-ins');
    assert.equal(child.exitCode, null, output);

    const state = JSON.parse(readFileSync(ready, 'utf8'));
    assert.match(output, /login code 246810/);
    assert.ok(output.includes(path.join(root, 'Storage')), output);
    assert.ok(statSync(path.join(root, 'Storage')).isDirectory());
    assert.equal(state.loginCode, '246810');
    assert.equal(state.settings.directApiKey, true);

    const health = await request(`${state.urls.members}/page-view`, {
      method: 'POST',
      headers: { 'x-api-key': state.publicKey },
    });
    assert.ok(json(health).data.sessionData.sessionId);

    const ports = Object.values(state.urls).map((url) => Number(new URL(url).port));
    child.kill('SIGINT');
    const [code] = await once(child, 'exit');
    assert.equal(code, 0, output);
    for (const port of ports) assert.ok(await refused(port), `port ${port} still open`);
  });

  it('says what is wrong when the certificates are missing', async () => {
    const child = spawn(
      process.execPath,
      [
        START,
        tempDir('demo'),
        '--ca-dir',
        tempDir('empty'),
        '--secret-file',
        path.join(tempDir('s'), 'x'),
      ],
      {
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );
    let errors = '';
    child.stderr.on('data', (chunk) => (errors += chunk));
    const [code] = await once(child, 'exit');
    assert.equal(code, 1);
    assert.match(errors, /make-ca\.sh/);
  });
});
