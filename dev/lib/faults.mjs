// SPDX-License-Identifier: MIT
// Misbehaviour on request: the next downloads or listings fail in a chosen way. A download fault
// is used up by the first server that the program's request reaches (the backend's proxy or the
// storage server itself), so each fault hits exactly one download whatever its route.

const DOWNLOAD_KINDS = new Set(['status', 'reset', 'short', 'stall', 'redirect']);

function checkCount(count) {
  if (!Number.isInteger(count) || count < 1) throw new Error('count must be a positive integer');
  return count;
}

function checkStatus(status) {
  if (!Number.isInteger(status) || status < 300 || status > 599)
    throw new Error('status must be 300 to 599');
  return status;
}

function optional(value, check, name) {
  if (value === undefined) return undefined;
  if (!check(value)) throw new Error(`${name} has the wrong type`);
  return value;
}

const isText = (value) => typeof value === 'string';
const isCount = (value) => Number.isInteger(value) && value >= 0;

export class Faults {
  #downloads = [];
  #listings = [];

  /** Adds a download fault; throws on a malformed one (the control server answers 400). */
  addDownload(wanted) {
    const kind = wanted?.kind;
    if (!DOWNLOAD_KINDS.has(kind))
      throw new Error(`kind must be one of ${[...DOWNLOAD_KINDS].join(', ')}`);
    const fault = {
      kind,
      remaining: checkCount(wanted.count ?? 1),
      path: optional(wanted.path, isText, 'path'),
      status: kind === 'status' ? checkStatus(wanted.status ?? 503) : undefined,
      body: optional(wanted.body, isText, 'body'),
      afterBytes: optional(wanted.afterBytes, isCount, 'afterBytes'),
      ms: optional(wanted.ms, isCount, 'ms'),
      location: optional(wanted.location, isText, 'location'),
    };
    this.#downloads.push(fault);
    return { ...fault };
  }

  addListing(wanted) {
    const fault = {
      remaining: checkCount(wanted?.count ?? 1),
      path: optional(wanted?.path, isText, 'path'),
      status: checkStatus(wanted?.status ?? 500),
      body: optional(wanted?.body, isText, 'body'),
    };
    this.#listings.push(fault);
    return { ...fault };
  }

  takeDownload(path) {
    return take(this.#downloads, path);
  }

  takeListing(path) {
    return take(this.#listings, path);
  }

  list() {
    return {
      downloads: this.#downloads.map((f) => ({ ...f })),
      listings: this.#listings.map((f) => ({ ...f })),
    };
  }

  clear() {
    this.#downloads = [];
    this.#listings = [];
  }
}

function take(queue, path) {
  const index = queue.findIndex((fault) => fault.path === undefined || fault.path === path);
  if (index === -1) return undefined;
  const fault = queue[index];
  fault.remaining -= 1;
  if (fault.remaining === 0) queue.splice(index, 1);
  return { ...fault };
}

function defaultBody(status) {
  return JSON.stringify({
    message: 'The storage server could not serve this file',
    error: `injected status ${status}`,
  });
}

/**
 * Answers one download with `fault` applied to the file's `bytes`. `headers` are those of a good
 * answer (with Content-Length); `selfUrl` is the request's own absolute address.
 */
export function sendFaultyDownload(res, fault, { bytes, headers, selfUrl, timers }) {
  if (fault.kind === 'status') {
    const body = fault.body ?? defaultBody(fault.status);
    const type =
      fault.body === undefined ? 'application/json; charset=utf-8' : 'text/plain; charset=utf-8';
    res.writeHead(fault.status, {
      'Content-Type': type,
      'Content-Length': Buffer.byteLength(body),
    });
    res.end(body);
    return;
  }
  if (fault.kind === 'redirect') {
    const location = fault.location ?? withQuery(selfUrl, 'redirected', '1');
    res.writeHead(302, { Location: location, 'Content-Length': '0' });
    res.end();
    return;
  }
  const sent = Math.min(fault.afterBytes ?? Math.floor(bytes.length / 2), bytes.length);
  res.writeHead(200, headers);
  res.write(bytes.subarray(0, sent), () => {
    if (fault.kind === 'reset') {
      // The TLS socket cannot send a reset itself; the TCP socket under it can.
      const tcp = res.socket?._parent ?? res.socket;
      if (typeof tcp?.resetAndDestroy === 'function') tcp.resetAndDestroy();
      else res.destroy();
    } else if (fault.kind === 'short') {
      // A clean close before the declared length: the client sees fewer bytes, not an error.
      res.socket?.end();
    } else if (fault.ms !== undefined) {
      const timer = setTimeout(() => {
        timers.delete(timer);
        res.end(bytes.subarray(sent));
      }, fault.ms);
      timers.add(timer);
      res.on('close', () => {
        clearTimeout(timer);
        timers.delete(timer);
      });
    }
    // A stall without `ms` never ends on its own; closing the server ends it.
  });
}

function withQuery(url, key, value) {
  const next = new URL(url);
  next.searchParams.set(key, value);
  return next.toString();
}
