#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Runs the stand-in services until Ctrl-C (or SIGTERM):
//   node dev/start.mjs <storage folder> [options]
// The storage folder is the demo user's root; files dropped into its "Storage" folder are what
// the program sees. Options (the first five also as environment variables):
//   --backend-port N   CORVELLA_BACKEND_PORT   (8443)
//   --storage-port N   CORVELLA_STORAGE_PORT   (8444)
//   --members-port N   CORVELLA_MEMBERS_PORT   (8445)
//   --control-port N   CORVELLA_CONTROL_PORT   (8449; plain HTTP on 127.0.0.1)
//   --login-code CODE  CORVELLA_LOGIN_CODE     (123456)
//   --ca-dir DIR       CORVELLA_CA_DIR         (.cache/dev-ca)
//   --token-lifetime S  the storage access token's lifetime in seconds (900)
//   --direct-api-key    hand out a key for direct downloads
//   --ready-file PATH   written once every server listens
//   --secret-file PATH  keeps membership tokens valid across restarts (.cache/standins/member-secret)
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { DEFAULTS, REPO_ROOT, startStandins } from './standins.mjs';

function usage(message) {
  const text = `usage: node dev/start.mjs <storage folder> [--backend-port N] [--storage-port N]
  [--members-port N] [--control-port N] [--login-code CODE] [--ca-dir DIR] [--token-lifetime S]
  [--direct-api-key] [--ready-file PATH] [--secret-file PATH]`;
  if (message === undefined) {
    console.log(text);
    process.exit(0);
  }
  console.error(`error: ${message}\n${text}`);
  process.exit(2);
}

function port(value, name) {
  if (value === undefined) return undefined;
  const number = Number(value);
  if (!Number.isInteger(number) || number < 0 || number > 65535)
    usage(`${name} must be a port number`);
  return number;
}

/** A secret kept outside the storage folder, so membership tokens survive a restart. */
function memberSecret(file) {
  const dir = path.dirname(file);
  try {
    return readFileSync(file, 'utf8').trim();
  } catch {
    const secret = randomBytes(32).toString('hex');
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    writeFileSync(file, secret, { mode: 0o600 });
    return secret;
  }
}

let parsed;
try {
  parsed = parseArgs({
    allowPositionals: true,
    options: {
      'backend-port': { type: 'string' },
      'storage-port': { type: 'string' },
      'members-port': { type: 'string' },
      'control-port': { type: 'string' },
      'login-code': { type: 'string' },
      'ca-dir': { type: 'string' },
      'token-lifetime': { type: 'string' },
      'direct-api-key': { type: 'boolean' },
      'ready-file': { type: 'string' },
      'secret-file': { type: 'string' },
      help: { type: 'boolean', short: 'h' },
    },
  });
} catch (error) {
  usage(error.message);
}
const { values, positionals } = parsed;
if (values.help) usage();
if (positionals.length !== 1) usage('name exactly one storage folder');
const env = process.env;
const root = path.resolve(positionals[0]);
mkdirSync(path.join(root, 'Storage'), { recursive: true });

const settings = {};
if (values['token-lifetime'] !== undefined) {
  const seconds = Number(values['token-lifetime']);
  if (!(seconds >= 0)) usage('--token-lifetime must be a number of seconds');
  settings.accessTokenLifetimeSeconds = seconds;
}
if (values['direct-api-key']) settings.directApiKey = true;

let standins;
try {
  standins = await startStandins({
    storageRoot: root,
    caDir: values['ca-dir'] ?? env.CORVELLA_CA_DIR,
    loginCode: values['login-code'] ?? env.CORVELLA_LOGIN_CODE,
    ports: {
      backend:
        port(values['backend-port'] ?? env.CORVELLA_BACKEND_PORT, 'the backend port') ??
        DEFAULTS.ports.backend,
      storage:
        port(values['storage-port'] ?? env.CORVELLA_STORAGE_PORT, 'the storage port') ??
        DEFAULTS.ports.storage,
      members:
        port(values['members-port'] ?? env.CORVELLA_MEMBERS_PORT, 'the members port') ??
        DEFAULTS.ports.members,
      control:
        port(values['control-port'] ?? env.CORVELLA_CONTROL_PORT, 'the control port') ??
        DEFAULTS.ports.control,
    },
    settings,
    memberSecret: memberSecret(
      values['secret-file'] ?? path.join(REPO_ROOT, '.cache', 'standins', 'member-secret'),
    ),
  });
} catch (error) {
  console.error(`error: the stand-ins could not start: ${error.message}`);
  process.exit(1);
}

const { urls, loginCode, accounts } = standins;
const [first] = accounts;
console.log(`Corvella stand-in services are running:
  backend      ${urls.backend}
  storage      ${urls.storage}
  membership   ${urls.members}
  control      ${urls.control}
Sign in with ${first.email} and the login code ${loginCode},
  or with "Continue with Google" and pick ${first.email}.
Drop files into: ${path.join(root, 'Storage')}
Ctrl-C stops the stand-ins.`);
if (values['ready-file'])
  writeFileSync(values['ready-file'], `${JSON.stringify(standins.state())}\n`);

let stopping = false;
async function stop(signal) {
  if (stopping) return;
  stopping = true;
  console.log(`Stopping the stand-ins (${signal}).`);
  await standins.close();
  process.exit(0);
}
process.on('SIGINT', () => stop('SIGINT'));
process.on('SIGTERM', () => stop('SIGTERM'));
