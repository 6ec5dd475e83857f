// One poll of a large watched folder. Goal: a 10,000-file poll with no new file stays under
// 20 ms, so that a large folder never delays the next heartbeat. Run with `npm run bench` in ui/.
//
// "through the core" sends the listing through the storage client and the fake core as JSON
// text, so the poll pays for the transfer and the parse as the page does; "engine only" hands the
// engine a listing already parsed, which is the engine's own share of the time.

import { bench, describe } from 'vitest';
import { installFakeCore } from '../ui/platform/fake';
import { DEFAULT_SETTINGS, SessionExchange, SettingsStore, type Session } from '../ui/session';
import { StorageClient, type RemoteEntry } from '../ui/storage';
import { WatchEngine, type WatchEngineDeps } from '../ui/watch';

// The fake core installs itself on the page's window; without a DOM the global object stands in.
(globalThis as { window?: unknown }).window ??= globalThis;

const FILES = 10_000;
const NEW_FILES = 100;
const FOLDER = '/Storage/Inbox';
const OPTIONS = { time: 2000, warmupTime: 300 };

const session: Session = {
  accessToken: 'tok',
  expiresAt: Date.now() + 86_400_000,
  authType: 'proxied',
  serverUrl: 'https://eu.storage.example.invalid',
  username: 'bench',
  memberId: 'mem_bench',
  email: 'bench@example.invalid',
  memberstackToken: 'ms',
  directApiKey: 'key',
};

const entry = (name: string, size: number) => ({
  name,
  size,
  mode: 420,
  last_modified: 1_765_000_000_000,
  path: `${FOLDER}/${name}`,
});
const baseEntries = Array.from({ length: FILES }, (_, i) => entry(`file-${i}.pdf`, 1000 + i));
const baseJson = baseEntries.map(({ path: _path, ...listed }) => JSON.stringify(listed));
const batch = (n: number) =>
  Array.from({ length: NEW_FILES }, (_, i) => entry(`new-${n}-${i}.pdf`, 500 + i));
const batchJson = (n: number) =>
  batch(n).map(({ path: _path, ...listed }) => JSON.stringify(listed));

const core = installFakeCore()
  .answer('start_watch_heartbeat', { value: null })
  .answer('stop_watch_heartbeat', { value: null })
  .answer('download_remote_file', { value: null });
core.useStore();
const http = core.useHttp();
const sessions = new SessionExchange({ saveSession: () => Promise.resolve() });

/** An engine that has absorbed the 10,000 files. */
async function engineOver(storage: WatchEngineDeps['storage']): Promise<WatchEngine> {
  const engine = new WatchEngine(
    { ...session },
    { ...DEFAULT_SETTINGS, watchFolder: FOLDER, localFolder: '/home/bench/Downloads' },
    { onDownload: () => undefined, onFailure: () => undefined, onPoll: () => undefined },
    { storage, store: new SettingsStore(), notify: () => Promise.resolve() },
  );
  await engine.start();
  await engine.pollOnce();
  return engine;
}

/** A folder served through the fake core; `extra` adds entries to each listing. */
function throughCore(route: string, extra: () => string[]): WatchEngineDeps['storage'] {
  http.on(
    `GET https://www.example.invalid/api/sftpgo-user/dirs?path=${encodeURIComponent(route)}`,
    () => ({
      status: 200,
      body: `[${[...baseJson, ...extra()].join(',')}]`,
    }),
  );
  const client = new StorageClient(sessions);
  return {
    listFolder: (live, folder) => client.listFolder(live, folder === FOLDER ? route : folder),
    buildDownloadRequest: (live, path) => client.buildDownloadRequest(live, path),
  };
}

/** A folder whose listing is handed over already parsed. */
function parsed(extra: () => RemoteEntry[]): WatchEngineDeps['storage'] {
  const client = new StorageClient(sessions);
  return {
    listFolder: () => Promise.resolve([...baseEntries, ...extra()]),
    buildDownloadRequest: (live, path) => client.buildDownloadRequest(live, path),
  };
}

// Each poll of "first seen" shows a batch never seen before; each poll of "downloaded" shows the
// previous batch a second time (100 downloads and a seen-map save) and the next batch.
let a = 0;
let b = 0;
let c = 0;
let d = 0;
const engines = {
  coreNone: await engineOver(throughCore('/bench/a', () => [])),
  coreFirst: await engineOver(throughCore('/bench/b', () => batchJson(++a))),
  coreDownload: await engineOver(
    throughCore('/bench/c', () => [...batchJson(b), ...batchJson(++b)]),
  ),
  onlyNone: await engineOver(parsed(() => [])),
  onlyFirst: await engineOver(parsed(() => batch(++c))),
  onlyDownload: await engineOver(parsed(() => [...batch(d), ...batch(++d)])),
};

describe('one poll of 10,000 files, through the core', () => {
  bench('no file new', () => engines.coreNone.pollOnce(), OPTIONS);
  bench('100 new files, first seen', () => engines.coreFirst.pollOnce(), OPTIONS);
  bench('100 new files downloaded', () => engines.coreDownload.pollOnce(), OPTIONS);
});

describe('one poll of 10,000 files, engine only', () => {
  bench('no file new', () => engines.onlyNone.pollOnce(), OPTIONS);
  bench('100 new files, first seen', () => engines.onlyFirst.pollOnce(), OPTIONS);
  bench('100 new files downloaded', () => engines.onlyDownload.pollOnce(), OPTIONS);
});
