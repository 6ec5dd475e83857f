// SPDX-License-Identifier: MIT
// An HTTPS server that misbehaves on request, for the core's download tests. The query parameter
// "case" picks the behaviour; every request is logged and the log is served at /__log.
//   node fault_server.mjs <cert.pem> <key.pem>   (prints "listening <port>")
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

const [certFile, keyFile] = process.argv.slice(2);
const log = [];
const held = new Map(); // id -> finishes a response of case "hold"
// Per "key" of the ranged case: requests seen and body bytes sent.
const served = new Map();
const connections = new WeakMap(); // TLS socket -> { connection: its number, resumed }
let connectionCount = 0;

// Byte i of every ranged file: a pattern that a shifted or repeated part cannot match. A changed
// file ("b") differs in every byte, so a splice of two versions shows in the result.
function patternByte(i, version = 'a') {
  return ((i * 7 + Math.floor(i / 251)) & 0xff) ^ (version === 'b' ? 0x5a : 0);
}

function pattern(first, end, version = 'a') {
  const bytes = Buffer.allocUnsafe(end - first);
  for (let i = first; i < end; i += 1) bytes[i - first] = patternByte(i, version);
  return bytes;
}

// A file of "size" pattern bytes that honours Range and If-Range. "resets": the first N requests
// of "key" break after "cut" percent of what they send; "ranges": "ignore" answers every Range
// with the whole file, "wrong" answers one that starts a byte late; "validator": "etag" (default),
// "weak" (a weak ETag beside the date), "date" or "none"; "changes": the file changes after the
// first request; "ifrange": "ignore" answers a Range with 206 whatever If-Range says, as a careless
// proxy does; "extra"/"missing": the first 206 sends that many bytes more/fewer than its
// Content-Range, without a Content-Length (the end of the connection ends the body).
function ranged(request, response, param) {
  const size = Number(param('size', '100000'));
  const key = param('key', 'default');
  const state = served.get(key) ?? { requests: 0, bytes: 0 };
  served.set(key, state);
  state.requests += 1;
  const version = param('changes', '') && state.requests > 1 ? 'b' : 'a';
  const etag = `"${size}-${version}"`;
  const date = version === 'a' ? 'Mon, 14 Dec 2026 10:00:00 GMT' : 'Mon, 14 Dec 2026 11:00:00 GMT';
  const headers = { 'accept-ranges': 'bytes' };
  const validator = param('validator', 'etag');
  if (validator === 'etag') headers.etag = etag;
  if (validator === 'weak') headers.etag = `W/${etag}`;
  if (validator !== 'none') headers['last-modified'] = date;

  let first = 0;
  let status = 200;
  const range = /^bytes=(\d+)-$/.exec(request.headers.range ?? '');
  const ifRange = request.headers['if-range'];
  const still =
    ifRange === undefined || ifRange === etag || ifRange === date || param('ifrange', '') === 'ignore';
  if (range && still && param('ranges', '') !== 'ignore') {
    first = Number(range[1]) + (param('ranges', '') === 'wrong' ? 1 : 0);
    if (first >= size) {
      response.writeHead(416, { 'content-range': `bytes */${size}` });
      response.end();
      return;
    }
    status = 206;
    headers['content-range'] = `bytes ${first}-${size - 1}/${size}`;
  }
  let end = size;
  let padding = 0;
  if (status === 206 && !state.misshapen && (param('extra', '') || param('missing', ''))) {
    // Written by hand: Node itself keeps a body to its declared length.
    state.misshapen = true;
    padding = Number(param('extra', '0'));
    end = size - Number(param('missing', '0'));
    const lines = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`);
    request.socket.write(`HTTP/1.1 206 Partial Content\r\n${lines.join('')}connection: close\r\n\r\n`);
    request.socket.write(pattern(first, end, version));
    request.socket.end(Buffer.alloc(padding, 0x21));
    state.bytes += end - first + padding;
    return;
  }
  headers['content-length'] = size - first;
  response.writeHead(status, headers);
  const breaks = state.requests <= Number(param('resets', '0'));
  if (breaks) end = first + Math.floor(((size - first) * Number(param('cut', '60'))) / 100);
  let at = first;
  const pump = () => {
    while (at < end) {
      const piece = pattern(at, Math.min(end, at + 65536), version);
      at += piece.length;
      state.bytes += piece.length;
      if (!response.write(piece)) return response.once('drain', pump);
    }
    if (!breaks) return response.end();
    // Everything written so far reaches the client before the connection breaks.
    response.write('', () => setTimeout(() => request.socket.destroy(), 20));
  };
  pump();
}

function handle(request, response) {
  const url = new URL(request.url, `https://${request.headers.host}`);
  if (url.pathname === '/__served') {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify(Object.fromEntries(served)));
    return;
  }
  if (url.pathname === '/__log') {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify(log));
    return;
  }
  if (url.pathname === '/__release') {
    held.get(url.searchParams.get('id'))?.();
    response.end();
    return;
  }
  // Which connection carried the request, and whether its handshake resumed an earlier session.
  const { connection, resumed } = connections.get(request.socket) ?? {};
  log.push({ host: request.headers.host, path: url.pathname + url.search, headers: request.headers, connection, resumed });
  const param = (name, fallback) => url.searchParams.get(name) ?? fallback;
  if (param('close', '') !== '') response.setHeader('connection', 'close');
  const body = param('body', 'hello world');
  switch (param('case', 'ok')) {
    case 'ok':
      response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': Buffer.byteLength(body) });
      response.end(body);
      return;
    case 'big': {
      const size = Number(param('size', '1048576'));
      response.writeHead(200, { 'content-length': size });
      const chunk = Buffer.alloc(65536, 'x');
      let left = size;
      const pump = () => {
        while (left > 0) {
          const piece = left >= chunk.length ? chunk : chunk.subarray(0, left);
          left -= piece.length;
          if (!response.write(piece)) return response.once('drain', pump);
        }
        response.end();
      };
      pump();
      return;
    }
    case 'ranged':
      ranged(request, response, param);
      return;
    case 'chunked':
      response.writeHead(200, { 'content-type': 'application/octet-stream' });
      if (body) response.write(body);
      response.end();
      return;
    case 'status': {
      const headers = { 'content-type': param('type', 'text/plain; charset=utf-8') };
      response.writeHead(Number(param('status', '500')), headers);
      response.end(Buffer.from(param('bytes', '') ? param('bytes', '') : body, param('bytes', '') ? 'hex' : 'utf8'));
      return;
    }
    case 'unasked':
      // Part of a file that nobody asked for, in every other way a well-formed answer.
      response.writeHead(206, { 'content-range': `bytes 0-${Buffer.byteLength(body) - 1}/${2 * Buffer.byteLength(body)}`, 'content-length': Buffer.byteLength(body) });
      response.end(body);
      return;
    case 'raw': {
      // A head written by hand, for declared lengths that Node itself would refuse to send.
      const lines = url.searchParams.getAll('length').map((value) => `content-length: ${value}\r\n`);
      request.socket.end(`HTTP/1.1 200 OK\r\n${lines.join('')}connection: close\r\n\r\n${body}`);
      return;
    }
    case 'hold':
      // Half the body now, the rest once the test asks for it at /__release?id=...
      response.writeHead(200, { 'content-length': 2 * Buffer.byteLength(body) });
      response.write(body);
      held.set(param('id', ''), () => response.end(body));
      return;
    case 'reset':
      response.writeHead(200, { 'content-length': 1000 });
      response.write('x'.repeat(100), () => setTimeout(() => request.socket.destroy(), 50));
      return;
    case 'short':
      response.writeHead(200, { 'content-length': 1000 });
      response.write('x'.repeat(100), () => setTimeout(() => request.socket.end(), 50));
      return;
    case 'stall':
      response.writeHead(200, { 'content-length': 1000 });
      response.write('x'.repeat(10));
      return; // and nothing more, until the client gives up
    case 'loop':
      response.writeHead(302, { location: request.url });
      response.end();
      return;
    case 'redirect': {
      // Written by hand so that any bytes can stand in the Location line, as a hostile server's.
      const head = `HTTP/1.1 ${param('status', '302')} Redirect\r\nlocation: ${param('to', '/')}\r\n`;
      request.socket.end(Buffer.from(`${head}content-length: 0\r\nconnection: close\r\n\r\n`, 'utf8'));
      return;
    }
    default:
      response.writeHead(400);
      response.end('unknown case');
  }
}

const server = createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, handle);
// Keeps a connection open well past a poll's period, as the real servers do.
server.keepAliveTimeout = 60_000;
server.on('secureConnection', (socket) => {
  connectionCount += 1;
  connections.set(socket, { connection: connectionCount, resumed: socket.isSessionReused() });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
