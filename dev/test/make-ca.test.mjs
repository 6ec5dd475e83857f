// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { X509Certificate } from 'node:crypto';
import { readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { MAKE_CA, tempDir } from './helpers.mjs';

const FILES = ['ca.pem', 'ca.key', 'server.pem', 'server.key'];

function make(dir) {
  execFileSync(MAKE_CA, [dir], { stdio: 'pipe' });
  return Object.fromEntries(
    FILES.map((name) => [name, readFileSync(path.join(dir, name), 'utf8')]),
  );
}

describe('make-ca.sh', () => {
  it('makes a CA and a server certificate for every stand-in name', () => {
    const dir = tempDir('ca');
    const files = make(dir);
    const ca = new X509Certificate(files['ca.pem']);
    const server = new X509Certificate(files['server.pem']);
    assert.ok(ca.ca);
    assert.ok(!server.ca);
    assert.ok(server.verify(ca.publicKey), 'signed by the CA');
    assert.ok(server.checkIssued(ca));
    for (const host of [
      'localhost',
      'corvella.localhost',
      'www.corvella.localhost',
      'members.corvella.localhost',
      'eu.storage.corvella.localhost',
      'ap.storage.corvella.localhost',
    ]) {
      assert.ok(server.checkHost(host), host);
    }
    for (const host of ['corvella.example', 'a.b.corvella.localhost', 'evil.localhost']) {
      assert.equal(server.checkHost(host), undefined, host);
    }
    assert.equal(server.checkIP('127.0.0.1'), '127.0.0.1');
    assert.ok(server.checkIP('::1'));
    for (const key of ['ca.key', 'server.key']) {
      assert.equal(statSync(path.join(dir, key)).mode & 0o077, 0, `${key} is private`);
    }
  });

  it('leaves valid files alone and keeps the CA when only the server certificate is remade', () => {
    const dir = tempDir('ca');
    const first = make(dir);
    assert.deepEqual(make(dir), first);

    rmSync(path.join(dir, 'server.pem'));
    const remade = make(dir);
    assert.equal(remade['ca.pem'], first['ca.pem']);
    assert.equal(remade['ca.key'], first['ca.key']);
    assert.notEqual(remade['server.pem'], first['server.pem']);
    assert.ok(
      new X509Certificate(remade['server.pem']).checkIssued(new X509Certificate(remade['ca.pem'])),
    );
  });

  it('remakes everything when the CA key does not match its certificate', () => {
    const dir = tempDir('ca');
    const first = make(dir);
    const other = make(tempDir('ca'));
    writeFileSync(path.join(dir, 'ca.key'), other['ca.key']);
    const remade = make(dir);
    assert.notEqual(remade['ca.pem'], first['ca.pem']);
    const server = new X509Certificate(remade['server.pem']);
    assert.ok(server.verify(new X509Certificate(remade['ca.pem']).publicKey));
  });
});
