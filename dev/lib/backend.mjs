// SPDX-License-Identifier: MIT
// The web backend stand-in below "/web": the session exchange and the storage proxy, which
// forwards to the storage server that the program names in "X-Server-Url" (only to ours).
import https from 'node:https';
import {
  bearerToken,
  readBody,
  readJson,
  requestHost,
  sendHtml,
  sendJson,
  sendText,
} from './http.mjs';
import { sendDownload, sendFaultyDownload } from './faults.mjs';
import { formatExpiry } from './settings.mjs';
import { FORWARDED_HEADER } from './storage.mjs';

// What a file answer carries through the proxy besides its body.
const RELAYED_HEADERS = [
  'content-type',
  'content-disposition',
  'last-modified',
  'etag',
  'accept-ranges',
  'content-range',
];
import { storagePath } from './storage-files.mjs';

const BASE = '/web';
const PROXY = `${BASE}/api/sftpgo-user/`;
const SESSION = `${BASE}/api/auth/autodownload-session`;

const landing = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Corvella</title></head>
<body style="font:16px system-ui,sans-serif;margin:40px"><h1>Corvella</h1>
<p>This is the local stand-in of the Corvella web site. Nothing here leaves this machine.</p></body></html>`;

const notFoundPage = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Not found</title></head>
<body><h1>404</h1><p>This page does not exist.</p></body></html>`;

export function createBackend({
  hosts,
  storages,
  members,
  accounts,
  getSettings,
  faults,
  forwardSecret,
  served,
  ca,
}) {
  const timers = new Set();

  async function exchange(req, res) {
    const body = await readJson(req);
    const token = body?.memberstackToken;
    if (typeof token !== 'string' || token === '') {
      return sendJson(res, 400, {
        status: 'error',
        message: 'The request must carry a membership token.',
      });
    }
    const account = accounts.find((a) => a.id === members.verifyToken(token));
    if (account === undefined) {
      return sendJson(res, 401, {
        status: 'error',
        message: 'Your sign-in has expired. Please sign in again.',
      });
    }
    if (!account.storage) {
      return sendJson(res, 403, {
        status: 'error',
        message: 'Your Corvella storage is not set up yet. Please contact support.',
      });
    }
    const settings = getSettings();
    const storage = storages[0];
    const username = account.storage.username;
    const { token: accessToken, expires } = storage.issueAccessToken(
      username,
      settings.accessTokenLifetimeSeconds * 1000,
    );
    const sftpgo = {
      accessToken,
      expiresAt: formatExpiry(expires, settings.expiresAtFormat),
      serverUrl: storage.publicUrl,
      username,
    };
    if (settings.directApiKey) sftpgo.directApiKey = storage.issueApiKey(username);
    return sendJson(res, 200, {
      status: 'ok',
      sftpgo,
      member: { id: account.id, email: account.email },
    });
  }

  async function proxy(req, res, url) {
    const rest = url.pathname.slice(PROXY.length);
    const route = `${req.method} ${rest}`;
    if (!['GET dirs', 'POST dirs', 'GET files'].includes(route)) {
      return sendJson(res, 404, { message: 'Not found', error: `${req.method} ${url.pathname}` });
    }
    const token = bearerToken(req);
    if (token === undefined)
      return sendJson(res, 401, { message: 'Sign-in required', error: 'no bearer token' });
    const serverUrl = req.headers['x-server-url'];
    if (serverUrl === undefined) {
      return sendJson(res, 400, {
        message: 'The storage server is not named',
        error: 'X-Server-Url is missing',
      });
    }
    const storage = storages.find((s) => s.isServerUrl(serverUrl));
    if (storage === undefined) {
      return sendJson(res, 400, {
        message: 'Unknown storage server',
        error: `not one of ours: ${serverUrl}`,
      });
    }
    const check = storage.checkToken(token);
    if (check.state !== 'ok') {
      return sendJson(res, 401, {
        message: 'Your storage session has expired',
        error: `token ${check.state}`,
      });
    }

    let target;
    try {
      target = storagePath(url.searchParams.get('path'));
    } catch (error) {
      return sendJson(res, error.status ?? 400, { message: error.message, error: error.detail });
    }
    if (route === 'GET dirs') {
      const fault = faults.takeListing(target);
      if (fault !== undefined) {
        if (fault.body === undefined) {
          return sendJson(res, fault.status, {
            message: 'Listing failed',
            error: `injected status ${fault.status}`,
          });
        }
        return sendText(res, fault.status, fault.body);
      }
    }
    const fault = route === 'GET files' ? faults.takeDownload(target) : undefined;
    if (fault?.kind === 'status' || fault?.kind === 'redirect') {
      return sendFaultyDownload(res, fault, {
        bytes: Buffer.alloc(0),
        headers: {},
        selfUrl: publicUrlOf(req, url),
        timers,
      });
    }

    const body = req.method === 'POST' ? await readBody(req) : undefined;
    let upstream;
    try {
      upstream = await forward(storage, req, url, rest, body);
    } catch (error) {
      return sendJson(res, 502, {
        message: 'The storage server cannot be reached',
        error: error.message,
      });
    }
    const headers = { 'Content-Length': String(upstream.body.length), 'Cache-Control': 'no-store' };
    for (const name of RELAYED_HEADERS) {
      if (upstream.headers[name] !== undefined) headers[name] = upstream.headers[name];
    }
    if (route === 'GET files' && (upstream.status === 200 || upstream.status === 206)) {
      return sendDownload(res, fault, {
        status: upstream.status,
        bytes: upstream.body,
        headers,
        selfUrl: publicUrlOf(req, url),
        timers,
        served: served?.counter(target),
      });
    }
    res.writeHead(upstream.status, headers);
    return res.end(upstream.body);
  }

  function forward(storage, req, url, rest, body) {
    const to = new URL(`/api/v2/user/${rest}${url.search}`, storage.publicUrl);
    const headers = { authorization: req.headers.authorization, [FORWARDED_HEADER]: forwardSecret };
    for (const name of ['content-type', 'range', 'if-range']) {
      if (req.headers[name] !== undefined) headers[name] = req.headers[name];
    }
    if (body !== undefined) headers['content-length'] = String(body.length);
    return new Promise((resolve, reject) => {
      const request = https.request(
        to,
        {
          method: req.method,
          headers,
          ca,
          // Our storage servers live on loopback whatever the resolver says.
          lookup: (hostname, options, callback) =>
            options?.all
              ? callback(null, [{ address: '127.0.0.1', family: 4 }])
              : callback(null, '127.0.0.1', 4),
          agent: false,
        },
        async (response) => {
          try {
            const chunks = [];
            for await (const chunk of response) chunks.push(chunk);
            resolve({
              status: response.statusCode,
              headers: response.headers,
              body: Buffer.concat(chunks),
            });
          } catch (error) {
            reject(error);
          }
        },
      );
      request.on('error', reject);
      request.end(body);
    });
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'https://backend.invalid');
    if (!hosts.includes(requestHost(req))) return sendHtml(res, 421, notFoundPage);
    if (url.pathname === SESSION) {
      if (req.method !== 'POST') return sendHtml(res, 405, notFoundPage, { Allow: 'POST' });
      return exchange(req, res);
    }
    if (url.pathname.startsWith(PROXY)) return proxy(req, res, url);
    if (
      req.method === 'GET' &&
      (url.pathname === '/' || url.pathname === BASE || url.pathname === `${BASE}/`)
    ) {
      return sendHtml(res, 200, landing);
    }
    // A real site answers unknown addresses with a page, not JSON.
    return sendHtml(res, 404, notFoundPage);
  }

  return {
    handle,
    stopTimers() {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}

function publicUrlOf(req, url) {
  return new URL(`${url.pathname}${url.search}`, `https://${req.headers.host}`);
}
