// SPDX-License-Identifier: MIT
// The control server: plain HTTP on 127.0.0.1 for tests and the demo's operator, never for the
// page. Requests that carry an Origin (any page's fetch does) or name a host other than loopback
// (a rebound DNS name) are refused.
import http from 'node:http';
import { readJson, sendJson } from './http.mjs';

const LOOPBACK_HOSTS = /^(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/;
const LOG_LIMIT = 1000;

/** What the servers received, newest last, for tests that check what the program sent. */
export class RequestLog {
  #entries = [];
  #next = 1;

  record(service, req, status) {
    this.#entries.push({
      seq: this.#next++,
      at: Date.now(),
      service,
      method: req.method,
      host: req.headers.host,
      url: req.url,
      headers: { ...req.headers },
      status,
    });
    if (this.#entries.length > LOG_LIMIT) this.#entries.splice(0, this.#entries.length - LOG_LIMIT);
  }

  since(seq = 0) {
    return this.#entries.filter((entry) => entry.seq > seq);
  }

  clear() {
    this.#entries = [];
  }
}

/**
 * `standins` offers state(), settings, updateSettings(), faults, expireTokens(), requestLog,
 * served, reset().
 */
export function createControlServer(standins) {
  const routes = {
    'GET /state': () => [200, standins.state()],
    'GET /settings': () => [200, standins.settings()],
    'POST /settings': (body) => [200, standins.updateSettings(body)],
    'GET /faults': () => [200, standins.faults.list()],
    'POST /faults/downloads': (body) => [200, standins.faults.addDownload(body)],
    'POST /faults/listings': (body) => [200, standins.faults.addListing(body)],
    'DELETE /faults': () => [200, (standins.faults.clear(), standins.faults.list())],
    'POST /tokens/expire': (body) => [200, standins.expireTokens(body ?? {})],
    'GET /requests': (body, url) => [
      200,
      standins.requestLog.since(Number(url.searchParams.get('since') ?? 0)),
    ],
    'DELETE /requests': () => [200, (standins.requestLog.clear(), [])],
    'GET /served': () => [200, standins.served.list()],
    'POST /reset': () => [200, standins.reset()],
  };

  return http.createServer(async (req, res) => {
    if (req.headers.origin !== undefined || !LOOPBACK_HOSTS.test(req.headers.host ?? '')) {
      return sendJson(res, 403, { error: 'the control server answers local tools only' });
    }
    const url = new URL(req.url, 'http://127.0.0.1');
    const route = routes[`${req.method} ${url.pathname}`];
    if (route === undefined)
      return sendJson(res, 404, { error: `no such control: ${req.method} ${url.pathname}` });
    let body;
    if (req.method === 'POST') {
      body = await readJson(req).catch(() => undefined);
      // An empty body counts as an empty object; anything else must be JSON.
      if (body === undefined && Number(req.headers['content-length'] ?? 0) > 0) {
        return sendJson(res, 400, { error: 'the body must be JSON' });
      }
    }
    try {
      const [status, answer] = route(body ?? {}, url);
      return sendJson(res, status, answer);
    } catch (error) {
      return sendJson(res, 400, { error: error.message });
    }
  });
}
