// SPDX-License-Identifier: MIT
// Starts the three stand-in services (backend, storage server, membership service) and their
// control server in this process. Used by dev/start.mjs, by the end-to-end tests and by the
// stand-ins' own tests.
import { randomBytes } from 'node:crypto';
import { readFileSync, statSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEMO_ACCOUNTS } from './lib/accounts.mjs';
import { createBackend } from './lib/backend.mjs';
import { createControlServer, RequestLog } from './lib/control.mjs';
import { Faults } from './lib/faults.mjs';
import { guarded } from './lib/http.mjs';
import { listenLoopback } from './lib/listen.mjs';
import { MemberTokens } from './lib/member-tokens.mjs';
import { createMembers } from './lib/members.mjs';
import { applySettings, DEFAULT_SETTINGS } from './lib/settings.mjs';
import { createStorage, ServedBytes } from './lib/storage.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const REPO_ROOT = path.resolve(here, '..');
export const DEFAULT_CA_DIR = path.join(REPO_ROOT, '.cache', 'dev-ca');

// The demo build's addresses are compiled in, so these defaults must match the demo preset.
export const DEFAULTS = Object.freeze({
  domain: 'corvella.localhost',
  ports: Object.freeze({ backend: 8443, storage: 8444, members: 8445, control: 8449 }),
  publicKey: 'pk_0123456789abcdef0123',
  loginCode: '123456',
});

/** Ports named by CORVELLA_{BACKEND,STORAGE,MEMBERS,CONTROL}_PORT: test builds use their own. */
function portsFromEnvironment() {
  const ports = {};
  for (const name of ['backend', 'storage', 'members', 'control']) {
    const value = process.env[`CORVELLA_${name.toUpperCase()}_PORT`];
    if (value !== undefined && /^\d+$/.test(value)) ports[name] = Number(value);
  }
  return ports;
}

function origin(host, port) {
  return port === 443 ? `https://${host}` : `https://${host}:${port}`;
}

/**
 * options: storageRoot (required; the user's root folder, holding "Storage"), caDir, domain,
 * ports {backend, storage, members, control} (0 picks a free port), publicKey, loginCode,
 * accounts, settings (initial backend settings), memberSecret (keeps membership tokens valid
 * across restarts), log (a function taking one line; console.log by default).
 */
export async function startStandins(options = {}) {
  if (!options.storageRoot) throw new Error('startStandins needs a storageRoot');
  if (!statSync(options.storageRoot, { throwIfNoEntry: false })?.isDirectory()) {
    throw new Error(`The storage folder ${options.storageRoot} does not exist`);
  }
  const caDir = options.caDir ?? DEFAULT_CA_DIR;
  let tls;
  try {
    tls = {
      key: readFileSync(path.join(caDir, 'server.key')),
      cert: readFileSync(path.join(caDir, 'server.pem')),
      ca: readFileSync(path.join(caDir, 'ca.pem')),
    };
  } catch (error) {
    throw new Error(`No certificates in ${caDir} (${error.code}): run dev/make-ca.sh first`);
  }
  const domain = options.domain ?? DEFAULTS.domain;
  const ports = { ...DEFAULTS.ports, ...portsFromEnvironment(), ...options.ports };
  const publicKey = options.publicKey ?? DEFAULTS.publicKey;
  const loginCode = String(options.loginCode ?? DEFAULTS.loginCode);
  const accounts = options.accounts ?? DEMO_ACCOUNTS;
  const log = options.log ?? ((line) => console.log(line));
  const initialSettings = applySettings(DEFAULT_SETTINGS, options.settings ?? {});
  let settings = initialSettings;

  const hosts = {
    backend: [`www.${domain}`, domain],
    storage: `eu.storage.${domain}`,
    members: `members.${domain}`,
  };
  const faults = new Faults();
  const requestLog = new RequestLog();
  const served = new ServedBytes();
  const memberTokens = new MemberTokens({ secret: options.memberSecret });
  const forwardSecret = randomBytes(16).toString('hex');

  const closers = [];
  const urls = {};
  try {
    // Ports of port-0 servers are known only after listening, and the addresses handed out
    // depend on them, so each server is created first and given its handler once listening.
    const start = async (name, port, handlerFactory) => {
      let handler;
      const server = https.createServer(
        { key: tls.key, cert: tls.cert },
        guarded(name, requestLog, (q, s) => handler(q, s)),
      );
      // Node closes an idle connection after 5 s, the very period of the program's polls; the
      // real servers keep theirs for longer, so the stand-ins do too.
      server.keepAliveTimeout = 60_000;
      const listening = await listenLoopback(server, port);
      closers.push(listening.close);
      handler = handlerFactory(listening.port);
      return listening.port;
    };

    let storage;
    const storagePort = await start('storage', ports.storage, (port) => {
      urls.storage = origin(hosts.storage, port);
      storage = createStorage({
        root: path.resolve(options.storageRoot),
        host: hosts.storage,
        publicUrl: urls.storage,
        faults,
        forwardSecret,
        served,
      });
      return storage.handle;
    });

    await start('members', ports.members, (port) => {
      urls.members = origin(hosts.members, port);
      return createMembers({ publicKey, loginCode, accounts, tokens: memberTokens, log });
    });

    let backend;
    await start('backend', ports.backend, (port) => {
      urls.backendOrigin = origin(hosts.backend[0], port);
      urls.backend = `${urls.backendOrigin}/web`;
      backend = createBackend({
        hosts: hosts.backend,
        storages: [storage],
        members: { verifyToken: (token) => memberTokens.verify(token) },
        accounts,
        getSettings: () => settings,
        faults,
        forwardSecret,
        served,
        ca: tls.ca,
      });
      return backend.handle;
    });

    const standins = {
      urls,
      ports: {},
      loginCode,
      publicKey,
      accounts,
      storageRoot: path.resolve(options.storageRoot),
      faults,
      requestLog,
      served,
      settings: () => ({ ...settings }),
      updateSettings(changes) {
        settings = applySettings(settings, changes);
        return { ...settings };
      },
      /** Storage access tokens always; membership tokens too when asked. */
      expireTokens({ membership = false } = {}) {
        storage.expireTokens();
        if (membership) memberTokens.expireAll();
        return { storage: true, membership };
      },
      state() {
        return {
          urls,
          loginCode,
          publicKey,
          accounts: accounts.map(({ id, email, google, storage: s }) => ({
            id,
            email,
            google,
            provisioned: !!s,
          })),
          storageRoot: standins.storageRoot,
          settings: { ...settings },
          faults: faults.list(),
        };
      },
      reset() {
        settings = initialSettings;
        faults.clear();
        requestLog.clear();
        served.clear();
        return standins.state();
      },
      async close() {
        storage.stopTimers();
        backend.stopTimers();
        await Promise.all(closers.map((close) => close()));
      },
    };

    const control = createControlServer(standins);
    const controlListening = await listenLoopback(control, ports.control, { ipv6: false });
    closers.push(controlListening.close);
    urls.control = `http://127.0.0.1:${controlListening.port}`;
    standins.ports = {
      backend: Number(new URL(urls.backend).port || 443),
      storage: storagePort,
      members: Number(new URL(urls.members).port || 443),
      control: controlListening.port,
    };
    return standins;
  } catch (error) {
    await Promise.all(closers.map((close) => close()));
    throw error;
  }
}
