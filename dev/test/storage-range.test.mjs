// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { utimesSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { rangeAnswer } from '../lib/storage-range.mjs';
import { control, enc, request, session, startTestStandins } from './helpers.mjs';

const BIG = Buffer.alloc(64 * 1024, 7);
const V = { etag: '"10-abc"', lastModified: 'Mon, 14 Dec 2026 10:00:00 GMT' };

describe('range answers', () => {
  const cases = [
    ['no range', {}, { status: 200 }],
    ['open range', { range: 'bytes=4-' }, { status: 206, first: 4, last: 15 }],
    ['closed range', { range: 'bytes=0-3' }, { status: 206, first: 0, last: 3 }],
    ['end beyond the file', { range: 'bytes=10-99' }, { status: 206, first: 10, last: 15 }],
    ['start beyond the file', { range: 'bytes=16-' }, { status: 416 }],
    ['malformed', { range: 'bytes=-5' }, { status: 200 }],
    ['several ranges', { range: 'bytes=0-1,4-5' }, { status: 200 }],
    ['backwards', { range: 'bytes=5-2' }, { status: 200 }],
    ['same ETag', { range: 'bytes=4-', 'if-range': V.etag }, { status: 206, first: 4, last: 15 }],
    ['other ETag', { range: 'bytes=4-', 'if-range': '"10-abd"' }, { status: 200 }],
    ['weak ETag', { range: 'bytes=4-', 'if-range': `W/${V.etag}` }, { status: 200 }],
    [
      'same date',
      { range: 'bytes=4-', 'if-range': V.lastModified },
      { status: 206, first: 4, last: 15 },
    ],
    [
      'other date',
      { range: 'bytes=4-', 'if-range': 'Mon, 14 Dec 2026 10:00:01 GMT' },
      { status: 200 },
    ],
  ];
  for (const [name, headers, expected] of cases) {
    it(name, () => assert.deepEqual(rangeAnswer(headers, 16, V), expected));
  }
});

describe('ranged downloads through both routes', () => {
  async function setup(t) {
    const standins = await startTestStandins(t, { settings: { directApiKey: true } });
    const { sftpgo } = await session(standins);
    const get = {
      proxied: (file, headers = {}) =>
        request(`${standins.urls.backend}/api/sftpgo-user/files?path=${enc(file)}`, {
          headers: {
            authorization: `Bearer ${sftpgo.accessToken}`,
            'x-server-url': sftpgo.serverUrl,
            ...headers,
          },
        }),
      direct: (file, headers = {}) =>
        request(`${sftpgo.serverUrl}/api/v2/user/files?path=${enc(file)}`, {
          headers: { 'x-sftpgo-api-key': sftpgo.directApiKey, ...headers },
        }),
    };
    return { standins, get };
  }

  for (const route of ['proxied', 'direct']) {
    it(`${route}: validators, the rest of a file, a changed file whole, 416 beyond the end`, async (t) => {
      const { standins, get } = await setup(t);
      const whole = await get[route]('/Storage/big.bin');
      assert.equal(whole.status, 200);
      const { etag } = whole.headers;
      assert.match(etag, /^"[0-9a-f]+-[0-9a-f]+"$/);
      assert.ok(whole.headers['last-modified']);

      for (const ifRange of [etag, whole.headers['last-modified']]) {
        const rest = await get[route]('/Storage/big.bin', {
          range: 'bytes=1000-',
          'if-range': ifRange,
        });
        assert.equal(rest.status, 206);
        assert.equal(rest.headers['content-range'], `bytes 1000-${BIG.length - 1}/${BIG.length}`);
        assert.ok(rest.body.equals(BIG.subarray(1000)));
      }

      const later = new Date(Date.now() + 60_000);
      utimesSync(path.join(standins.storageRoot, 'Storage', 'big.bin'), later, later);
      const changed = await get[route]('/Storage/big.bin', {
        range: 'bytes=1000-',
        'if-range': etag,
      });
      assert.equal(changed.status, 200);
      assert.ok(changed.body.equals(BIG));

      const beyond = await get[route]('/Storage/big.bin', { range: `bytes=${BIG.length}-` });
      assert.equal(beyond.status, 416);
      assert.equal(beyond.headers['content-range'], `bytes */${BIG.length}`);
    });

    it(`${route}: a reset after N bytes of a part, a throttled answer, bytes served counted`, async (t) => {
      const { standins, get } = await setup(t);
      await control(standins, 'POST', '/faults/downloads', { kind: 'reset', afterBytes: 500 });
      const broken = await get[route]('/Storage/big.bin', { range: 'bytes=1000-' });
      assert.equal(broken.status, 206);
      assert.ok(broken.broken);
      assert.ok(broken.body.equals(BIG.subarray(1000, 1500)));

      await control(standins, 'POST', '/faults/downloads', {
        kind: 'throttle',
        bytesPerSecond: 400_000,
      });
      const slow = await get[route]('/Storage/big.bin');
      assert.ok(slow.body.equals(BIG));

      const { body: served } = await control(standins, 'GET', '/served');
      assert.deepEqual(served['/Storage/big.bin'], { requests: 2, bytes: 500 + BIG.length });
    });
  }

  it('refuses a throttle without a rate', async (t) => {
    const { standins } = await setup(t);
    const answer = await control(standins, 'POST', '/faults/downloads', { kind: 'throttle' });
    assert.equal(answer.status, 400);
  });
});
