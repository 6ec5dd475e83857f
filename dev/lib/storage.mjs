// SPDX-License-Identifier: MIT
// The storage server stand-in: the user API's folder listing, folder creation and file download
// over a real local folder. It issues the access tokens and API keys that the backend hands out.
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { bearerToken, requestHost, sendJson } from './http.mjs';
import { sendDownload } from './faults.mjs';
import { rangeAnswer, rangeHeaders, validatorsOf } from './storage-range.mjs';
import {
  createFolder,
  listFolder,
  readStorageFile,
  StorageError,
  storagePath,
} from './storage-files.mjs';

export const FORWARDED_HEADER = 'x-corvella-forwarded';

export function createStorage({ root, host, publicUrl, faults, forwardSecret, served }) {
  const tokens = new Map(); // access token -> { username, expires }
  const apiKeys = new Map(); // API key -> username
  const timers = new Set();

  /** 'ok' with the user name, or why the credential is refused. */
  function checkToken(token, now = Date.now()) {
    const entry = tokens.get(token);
    if (entry === undefined) return { state: 'unknown' };
    if (entry.expires <= now) return { state: 'expired' };
    return { state: 'ok', username: entry.username };
  }

  function authenticate(req) {
    const key = req.headers['x-sftpgo-api-key'];
    if (key !== undefined) {
      const username = apiKeys.get(key);
      if (username === undefined)
        throw new StorageError(401, 'The API key is not valid', 'invalid API key');
      return username;
    }
    const token = bearerToken(req);
    if (token === undefined)
      throw new StorageError(401, 'Authentication is required', 'no credentials');
    const result = checkToken(token);
    if (result.state === 'expired')
      throw new StorageError(401, 'The access token has expired', 'token expired');
    if (result.state !== 'ok')
      throw new StorageError(401, 'The access token is not valid', 'invalid token');
    return result.username;
  }

  async function handle(req, res) {
    const url = new URL(req.url, publicUrl);
    if (requestHost(req) !== host) {
      return sendJson(res, 421, {
        message: 'This server does not answer for that host',
        error: requestHost(req),
      });
    }
    const route = `${req.method} ${url.pathname}`;
    const known = ['GET /api/v2/user/dirs', 'POST /api/v2/user/dirs', 'GET /api/v2/user/files'];
    if (!known.includes(route)) {
      const status = known.some((r) => r.endsWith(` ${url.pathname}`)) ? 405 : 404;
      return sendJson(res, status, {
        message: 'Not found',
        error: `${req.method} ${url.pathname} is not served here`,
      });
    }
    try {
      authenticate(req);
      // Every user of the demo shares the one storage folder.
      const target = storagePath(url.searchParams.get('path'));
      if (route === 'GET /api/v2/user/dirs')
        return sendJson(res, 200, await listFolder(root, target));
      if (route === 'POST /api/v2/user/dirs') {
        await createFolder(root, target, {
          parents: url.searchParams.get('mkdir_parents') === 'true',
        });
        return sendJson(res, 201, { message: 'Folder created' });
      }
      const { bytes, stats } = await readStorageFile(root, target);
      const validators = validatorsOf(stats);
      const answer = rangeAnswer(req.headers, bytes.length, validators);
      const headers = {
        ...downloadHeaders(target),
        ...rangeHeaders(answer, bytes.length, validators),
      };
      const body =
        answer.status === 206
          ? bytes.subarray(answer.first, answer.last + 1)
          : answer.status === 416
            ? Buffer.alloc(0)
            : bytes;
      const forwarded =
        forwardSecret !== undefined && req.headers[FORWARDED_HEADER] === forwardSecret;
      // The proxy counts and misbehaves for what it forwards itself.
      const fault = forwarded || answer.status === 416 ? undefined : faults?.takeDownload(target);
      return sendDownload(res, fault, {
        status: answer.status,
        bytes: body,
        headers,
        selfUrl: url,
        timers,
        served: forwarded ? undefined : served?.counter(target),
      });
    } catch (error) {
      if (!(error instanceof StorageError)) throw error;
      return sendJson(res, error.status, { message: error.message, error: error.detail });
    }
  }

  return {
    handle,
    publicUrl,
    checkToken,
    issueAccessToken(username, lifetimeMs, now = Date.now()) {
      const token = randomBytes(24).toString('base64url');
      tokens.set(token, { username, expires: now + lifetimeMs });
      return { token, expires: now + lifetimeMs };
    },
    issueApiKey(username) {
      const key = `${randomBytes(8).toString('hex')}.${randomBytes(24).toString('base64url')}`;
      apiKeys.set(key, username);
      return key;
    },
    expireTokens() {
      for (const entry of tokens.values()) entry.expires = 0;
    },
    /** True when `serverUrl` names this server (scheme, host and port; no path beyond "/"). */
    isServerUrl(serverUrl) {
      try {
        const given = new URL(serverUrl);
        return (
          given.origin === new URL(publicUrl).origin &&
          (given.pathname === '/' || given.pathname === '')
        );
      } catch {
        return false;
      }
    },
    stopTimers() {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}

export function downloadHeaders(storage) {
  const name = path.posix.basename(storage);
  return {
    'Content-Type': 'application/octet-stream',
    'Content-Disposition': `attachment; filename*=UTF-8''${encodeURIComponent(name)}`,
  };
}

/** Body bytes sent to the program per storage path, over every route and attempt. */
export class ServedBytes {
  #byPath = new Map();

  counter(storage) {
    return (count) => {
      const entry = this.#byPath.get(storage) ?? { requests: 0, bytes: 0 };
      if (count === 0) entry.requests += 1;
      entry.bytes += count;
      this.#byPath.set(storage, entry);
    };
  }

  list() {
    return Object.fromEntries([...this.#byPath].map(([key, value]) => [key, { ...value }]));
  }

  clear() {
    this.#byPath.clear();
  }
}
