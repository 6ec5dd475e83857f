// SPDX-License-Identifier: MIT
// Shared by the stand-ins' tests: a private CA, a fixture storage folder, stand-ins on free ports
// and an HTTPS client that only ever connects to loopback.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStandins } from '../standins.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const MAKE_CA = path.resolve(here, '..', 'make-ca.sh');

const scratch = mkdtempSync(path.join(os.tmpdir(), 'standins-test-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

export function tempDir(name) {
  return mkdtempSync(path.join(scratch, `${name}-`));
}

let caDir;
/** One CA per test process, made by the real script. */
export function testCa() {
  if (caDir === undefined) {
    caDir = tempDir('ca');
    execFileSync(MAKE_CA, [caDir], { stdio: 'ignore' });
  }
  return { dir: caDir, ca: readFileSync(path.join(caDir, 'ca.pem')) };
}

export const FILES = {
  'Storage/a.txt': 'alpha\n',
  'Storage/big.bin': Buffer.alloc(64 * 1024, 7),
  'Storage/with space ü.txt': 'spaced',
  'Storage/Sub/inner.txt': 'inner',
  'outside-storage.txt': 'root level',
};

export function fixtureRoot() {
  const root = tempDir('root');
  for (const [name, content] of Object.entries(FILES)) {
    mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    writeFileSync(path.join(root, name), content);
  }
  mkdirSync(path.join(root, 'Storage', 'Empty'));
  return root;
}

/** Stand-ins on free ports over a fresh fixture folder; ended when the test ends. */
export async function startTestStandins(t, options = {}) {
  const lines = [];
  const standins = await startStandins({
    storageRoot: fixtureRoot(),
    caDir: testCa().dir,
    ports: { backend: 0, storage: 0, members: 0, control: 0 },
    log: (line) => lines.push(line),
    ...options,
  });
  t.after(() => standins.close());
  return Object.assign(standins, { lines });
}

/**
 * One HTTPS request to a stand-in, connected to loopback whatever the name. Resolves with
 * { status, headers, body, text, json } or, when the connection broke mid-answer, with
 * { status, headers, body (what arrived), broken: error }.
 */
export function request(url, { method = 'GET', headers = {}, body, family = 4 } = {}) {
  const address = family === 6 ? '::1' : '127.0.0.1';
  return new Promise((resolve, reject) => {
    const req = https.request(
      url,
      {
        method,
        headers,
        ca: testCa().ca,
        agent: false,
        lookup: (hostname, options, callback) =>
          options?.all ? callback(null, [{ address, family }]) : callback(null, address, family),
      },
      (res) => {
        const chunks = [];
        const done = (broken) => {
          const bytes = Buffer.concat(chunks);
          const answer = {
            status: res.statusCode,
            headers: res.headers,
            body: bytes,
            text: bytes.toString('utf8'),
          };
          if (broken) answer.broken = broken;
          resolve(answer);
        };
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => done());
        res.on('error', (error) => done(error));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

export function json(answer) {
  return JSON.parse(answer.text);
}

/** A control request (plain HTTP on 127.0.0.1). */
export async function control(standins, method, route, body, headers = {}) {
  const response = await fetch(`${standins.urls.control}${route}`, {
    method,
    headers: { 'content-type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

/** Signs in with the e-mailed code and returns the membership token. */
export async function memberToken(standins, email = 'demo@corvella.localhost') {
  const headers = { 'content-type': 'application/json', 'x-api-key': standins.publicKey };
  await request(`${standins.urls.members}/auth/passwordless/login/send`, {
    method: 'POST',
    headers,
    body: JSON.stringify({ email }),
  });
  const answer = await request(`${standins.urls.members}/auth/passwordless/login`, {
    method: 'POST',
    headers,
    body: JSON.stringify({ email, passwordlessToken: standins.loginCode }),
  });
  return json(answer).data.tokens.accessToken;
}

/** Exchanges a membership token for a storage session. */
export async function session(standins, token) {
  const answer = await request(`${standins.urls.backend}/api/auth/autodownload-session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ memberstackToken: token ?? (await memberToken(standins)) }),
  });
  return json(answer);
}

export const enc = (storagePath) => encodeURIComponent(storagePath);

/** Proxied request headers of a session. */
export function proxyHeaders(sftpgo) {
  return { authorization: `Bearer ${sftpgo.accessToken}`, 'x-server-url': sftpgo.serverUrl };
}
