// SPDX-License-Identifier: MIT
// Listens on both loopback addresses with one server. "*.localhost" names resolve to ::1 first,
// so a server only on 127.0.0.1 would make every client wait for a refused IPv6 attempt.
import net from 'node:net';
import { once } from 'node:events';

async function listenOn(server, port, host) {
  server.listen({ port, host, exclusive: true });
  const [result] = await Promise.race([
    once(server, 'listening'),
    once(server, 'error').then(([e]) => [e]),
  ]);
  if (result instanceof Error) throw result;
}

/**
 * Starts `server` on 127.0.0.1 and relays connections that reach ::1 on the same port to it.
 * Port 0 picks a free port (both addresses then share it). Returns { port, close }; close()
 * ends every open connection, stalled ones included.
 */
export async function listenLoopback(server, port, { ipv6 = true } = {}) {
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  for (let attempt = 0; ; attempt += 1) {
    await listenOn(server, port, '127.0.0.1');
    const actual = server.address().port;
    if (!ipv6) return closer(server, undefined, sockets, actual);
    const relay = net.createServer((socket) => server.emit('connection', socket));
    try {
      await listenOn(relay, actual, '::1');
      return closer(server, relay, sockets, actual);
    } catch (error) {
      if (error.code === 'EADDRNOTAVAIL' || error.code === 'EAFNOSUPPORT') {
        console.warn(`[standins] no IPv6 loopback here, listening on 127.0.0.1:${actual} only`);
        return closer(server, undefined, sockets, actual);
      }
      // A port picked for 127.0.0.1 may be taken on ::1; pick another one.
      if (error.code !== 'EADDRINUSE' || port !== 0 || attempt >= 10) {
        server.close();
        throw error;
      }
      server.close();
      await once(server, 'close');
    }
  }
}

function closer(server, relay, sockets, port) {
  let closing;
  const close = () => {
    closing ??= (async () => {
      const done = [new Promise((resolve) => server.close(() => resolve()))];
      if (relay) done.push(new Promise((resolve) => relay.close(() => resolve())));
      for (const socket of sockets) socket.destroy();
      await Promise.all(done);
    })();
    return closing;
  };
  return { port, close };
}
