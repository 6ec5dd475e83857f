// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { symlinkSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { control, enc, json, request, session, startTestStandins } from './helpers.mjs';

async function directSession(t) {
  const standins = await startTestStandins(t, { settings: { directApiKey: true } });
  const { sftpgo } = await session(standins);
  const key = { 'x-sftpgo-api-key': sftpgo.directApiKey };
  const api = `${sftpgo.serverUrl}/api/v2/user`;
  return { standins, sftpgo, key, api };
}

describe('storage server', () => {
  it('lists a folder with names, sizes, modes with the directory bit and times', async (t) => {
    const { key, api } = await directSession(t);
    const entries = json(await request(`${api}/dirs?path=${enc('/Storage')}`, { headers: key }));
    const byName = Object.fromEntries(entries.map((entry) => [entry.name, entry]));
    assert.deepEqual(Object.keys(byName), ['Empty', 'Sub', 'a.txt', 'big.bin', 'with space ü.txt']);
    for (const folder of ['Empty', 'Sub']) {
      assert.ok((byName[folder].mode & 0x80000000) !== 0, folder);
    }
    for (const [file, size] of [
      ['a.txt', 6],
      ['big.bin', 65536],
    ]) {
      assert.equal(byName[file].mode & 0x80000000, 0, file);
      assert.equal(byName[file].size, size);
    }
    assert.equal(
      new Date(byName['a.txt'].last_modified).toISOString(),
      byName['a.txt'].last_modified,
    );
    // The root holds the storage folder itself.
    const root = json(await request(`${api}/dirs?path=${enc('/')}`, { headers: key }));
    assert.ok(root.some((entry) => entry.name === 'Storage'));
  });

  it('accepts the API key or a bearer token, and nothing else', async (t) => {
    const { sftpgo, api } = await directSession(t);
    const url = `${api}/files?path=${enc('/Storage/a.txt')}`;
    for (const [headers, status] of [
      [{ 'x-sftpgo-api-key': sftpgo.directApiKey }, 200],
      [{ authorization: `Bearer ${sftpgo.accessToken}` }, 200],
      [{}, 401],
      [{ 'x-sftpgo-api-key': `${sftpgo.directApiKey}x` }, 401],
      [{ authorization: 'Bearer nope' }, 401],
    ]) {
      const answer = await request(url, { headers });
      assert.equal(answer.status, status, JSON.stringify(headers));
      if (status !== 200) assert.equal(typeof json(answer).message, 'string');
    }
  });

  it('never serves anything outside the user folder', async (t) => {
    const { standins, key, api } = await directSession(t);
    symlinkSync('/etc', path.join(standins.storageRoot, 'Storage', 'etc-link'));
    symlinkSync('/etc/hostname', path.join(standins.storageRoot, 'Storage', 'host-link'));
    for (const target of [
      '/../../../../etc/hostname',
      '/Storage/../../etc/hostname',
      '/Storage/host-link',
    ]) {
      const answer = await request(`${api}/files?path=${enc(target)}`, { headers: key });
      assert.equal(answer.status, 404, target);
    }
    assert.equal(
      (await request(`${api}/dirs?path=${enc('/Storage/etc-link')}`, { headers: key })).status,
      404,
    );
    const made = await request(
      `${api}/dirs?path=${enc('/Storage/etc-link/new')}&mkdir_parents=true`,
      {
        method: 'POST',
        headers: key,
      },
    );
    assert.equal(made.status, 404);
    const listing = json(await request(`${api}/dirs?path=${enc('/Storage')}`, { headers: key }));
    assert.ok(!listing.some((entry) => entry.name.endsWith('-link')));
    // ".." that stays inside is an ordinary path.
    const inside = await request(`${api}/files?path=${enc('/Storage/Sub/../a.txt')}`, {
      headers: key,
    });
    assert.equal(inside.text, 'alpha\n');
  });

  it('creates folders, with parents only when asked', async (t) => {
    const { key, api } = await directSession(t);
    const mkdir = (folder, parents) =>
      request(`${api}/dirs?path=${enc(folder)}${parents ? '&mkdir_parents=true' : ''}`, {
        method: 'POST',
        headers: key,
      });
    for (const [folder, parents, status] of [
      ['/Storage/One', false, 201],
      ['/Storage/Two/Three', false, 404],
      ['/Storage/Two/Three', true, 201],
      ['/Storage/Two/Three', true, 201],
      ['/Storage/One', false, 409],
      ['/Storage/a.txt/x', true, 400],
    ]) {
      const answer = await mkdir(folder, parents);
      assert.equal(answer.status, status, `${folder} parents=${parents}`);
      if (status >= 400) assert.equal(typeof json(answer).error, 'string');
    }
    const listing = json(
      await request(`${api}/dirs?path=${enc('/Storage/Two')}`, { headers: key }),
    );
    assert.deepEqual(
      listing.map((entry) => entry.name),
      ['Three'],
    );
  });

  it('downloads whole files with their length', async (t) => {
    const { key, api } = await directSession(t);
    const answer = await request(`${api}/files?path=${enc('/Storage/big.bin')}`, { headers: key });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-length'], '65536');
    assert.ok(answer.body.equals(Buffer.alloc(64 * 1024, 7)));
  });

  it('refuses requests for another host and unknown routes', async (t) => {
    const { standins, key, api } = await directSession(t);
    const wrongHost = standins.urls.backend.replace(/\/web$/, '');
    const port = new URL(api).port;
    const misdirected = await request(
      `${wrongHost.replace(/:\d+$/, `:${port}`)}/api/v2/user/dirs?path=%2F`,
      {
        headers: key,
      },
    );
    assert.equal(misdirected.status, 421);
    assert.equal(
      (await request(`${api}/files?path=%2FStorage%2Fa.txt`, { method: 'DELETE', headers: key }))
        .status,
      405,
    );
    assert.equal((await request(`${api}/nothing`, { headers: key })).status, 404);
    await control(standins, 'POST', '/reset');
  });
});
