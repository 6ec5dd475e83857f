// SPDX-License-Identifier: MIT
// An HTTPS server that misbehaves on request, for the core's download tests. The query parameter
// "case" picks the behaviour; every request is logged and the log is served at /__log.
//   node fault_server.mjs <cert.pem> <key.pem>   (prints "listening <port>")
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

const [certFile, keyFile] = process.argv.slice(2);
const log = [];
const held = new Map(); // id -> finishes a response of case "hold"

function handle(request, response) {
  const url = new URL(request.url, `https://${request.headers.host}`);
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
  log.push({ host: request.headers.host, path: url.pathname + url.search, headers: request.headers });
  const param = (name, fallback) => url.searchParams.get(name) ?? fallback;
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
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
