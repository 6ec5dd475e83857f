// SPDX-License-Identifier: MIT
// Misbehaviour on request: the next downloads or listings fail in a chosen way. A download fault
// is used up by the first server that the program's request reaches (the backend's proxy or the
// storage server itself), so each fault hits exactly one download whatever its route.

const DOWNLOAD_KINDS = new Set(['status', 'reset', 'short', 'stall', 'redirect', 'throttle']);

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
const isRate = (value) => Number.isInteger(value) && value > 0;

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
      bytesPerSecond: optional(wanted.bytesPerSecond, isRate, 'bytesPerSecond'),
    };
    if (kind === 'throttle' && fault.bytesPerSecond === undefined)
      throw new Error('throttle needs bytesPerSecond');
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
 * Answers one download with `fault` applied to the file's `bytes` (none: sent as they are).
 * `headers` are those of a good answer of `status` (200 or 206, with Content-Length); `selfUrl`
 * is the request's own absolute address; `served`, when given, counts the body bytes sent.
 */
export function sendDownload(
  res,
  fault,
  { status = 200, bytes, headers, selfUrl, timers, served },
) {
  served?.(0);
  if (fault?.kind === 'status') {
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
  if (fault?.kind === 'redirect') {
    const location = fault.location ?? withQuery(selfUrl, 'redirected', '1');
    res.writeHead(302, { Location: location, 'Content-Length': '0' });
    res.end();
    return;
  }
  res.writeHead(status, headers);
  if (fault === undefined || fault.kind === 'throttle') {
    writePaced(res, bytes, fault?.bytesPerSecond, { timers, served }, () => res.end());
    return;
  }
  const sent = Math.min(fault.afterBytes ?? Math.floor(bytes.length / 2), bytes.length);
  writePaced(res, bytes.subarray(0, sent), fault.bytesPerSecond, { timers, served }, () => {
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
        served?.(bytes.length - sent);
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

/** The old name: a download answered with a fault. */
export function sendFaultyDownload(res, fault, options) {
  sendDownload(res, fault, options);
}

const PACE_MS = 50;

/** Writes `bytes`, at `rate` bytes a second when given, and calls `done` once they are out. */
function writePaced(res, bytes, rate, { timers, served }, done) {
  if (rate === undefined) {
    served?.(bytes.length);
    if (bytes.length === 0) return done();
    res.write(bytes, () => done());
    return;
  }
  const step = Math.max(1, Math.floor((rate * PACE_MS) / 1000));
  let offset = 0;
  let timer;
  const stop = () => {
    clearTimeout(timer);
    timers?.delete(timer);
  };
  res.on('close', stop);
  const next = () => {
    timers?.delete(timer);
    if (res.destroyed) return;
    if (offset >= bytes.length) {
      res.off('close', stop);
      done();
      return;
    }
    const piece = bytes.subarray(offset, offset + step);
    offset += piece.length;
    served?.(piece.length);
    res.write(piece, () => {
      timer = setTimeout(next, PACE_MS);
      timers?.add(timer);
    });
  };
  next();
}
function withQuery(url, key, value) {
  const next = new URL(url);
  next.searchParams.set(key, value);
  return next.toString();
}
