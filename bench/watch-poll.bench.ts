// One poll of a large watched folder, at 1,000, 10,000 and 100,000 files. Goal: a 10,000-file
// poll with no new file stays under 20 ms, so that a large folder never delays the next heartbeat.
// Run with `npm run bench` in ui/.
//
// This runs in Node's engine, not the program's, and leaves out the core's request, its digest
// and the screen's redraw: bench/poll/poll.mjs measures those inside the real program. What this
// one still tells, in seconds and without a build, is how a change to the page's own logic moves
// its share of a poll (the fake core's digest lets an unchanged listing take the same shortcut).
//
// "through the core" sends the listing through the storage client and the fake core with the
// JSON passes of the real bridge (the page's request text and the relay's parse of it; the core's
// answer written once and parsed once by the page, as the relay hands the core's text on, with a
// listing written into it as it is), so the poll pays for the transfer and the parses as the page
// does, and for the fake core's own pass over the answer besides. "engine only" hands the engine a
// listing already parsed, which is the engine's own share of the time.
//
// Each printed median is the poll alone: the downloads a poll starts finish after it, untimed,
// and the fake core's record of calls is emptied, so that no poll pays for work left by another.

import { afterAll, bench, describe } from "vitest";
import { describeLoad, loadMeter, median } from "./lib/measure.mjs";
import { installFakeCore } from "../ui/platform/fake";
import {
  DEFAULT_SETTINGS,
  SessionExchange,
  SettingsStore,
  type Session,
} from "../ui/session";
import { StorageClient, type RemoteEntry } from "../ui/storage";
import { WatchEngine, type WatchEngineDeps } from "../ui/watch";

// The fake core installs itself on the page's window; without a DOM the global object stands in.
(globalThis as { window?: unknown }).window ??= globalThis;

const SIZES = [1_000, 10_000, 100_000];
const NEW_FILES = 100;
const FOLDER = "/Storage/Inbox";
const OPTIONS = { time: 2000, warmupTime: 300 };

// Each poll's own time, for the medians printed at the end beside the machine's load.
const meter = loadMeter();
const times = new Map<string, number[]>();
function timed(name: string, engine: WatchEngine): () => Promise<void> {
  return async () => {
    const start = performance.now();
    await engine.pollOnce();
    const list = times.get(name) ?? [];
    list.push(performance.now() - start);
    times.set(name, list);
    while (engine.downloading > 0)
      await new Promise((resolve) => setImmediate(resolve));
    core.calls.length = 0;
    http.requests.length = 0;
  };
}
afterAll(() => {
  for (const [name, list] of times) {
    console.log(
      `${name}: median ${median(list).toFixed(2)} ms over ${list.length} polls`,
    );
  }
  console.log(describeLoad(meter.end()));
});

const session: Session = {
  accessToken: "tok",
  expiresAt: Date.now() + 86_400_000,
  authType: "proxied",
  serverUrl: "https://eu.storage.example.invalid",
  username: "bench",
  memberId: "mem_bench",
  email: "bench@example.invalid",
  memberstackToken: "ms",
  directApiKey: "key",
};

const entry = (name: string, size: number) => ({
  name,
  size,
  mode: 420,
  last_modified: 1_765_000_000_000,
  path: `${FOLDER}/${name}`,
});
const listedJson = (entries: ReturnType<typeof entry>[]) =>
  entries.map(({ path: _path, ...listed }) => JSON.stringify(listed));
const batch = (n: number) =>
  Array.from({ length: NEW_FILES }, (_, i) =>
    entry(`new-${n}-${i}.pdf`, 500 + i),
  );
const batchJson = (n: number) => listedJson(batch(n));

const core = installFakeCore()
  .answer("start_watch_heartbeat", { value: null })
  .answer("stop_watch_heartbeat", { value: null })
  .answer("download_remote_file", { value: null });
core.useStore();
const http = core.useHttp();

// The real bridge: the page sends its call as text, which the relay parses; the core's answer is
// text that the relay hands on and the page parses. The fake core's own copy of the answer (one
// write, one parse) stands in for that.
const fake = core.bridge;
let nextId = 1;
window.__corvellaCore = {
  ...fake,
  invoke: async (name, args) => {
    const request = JSON.parse(
      JSON.stringify({ id: nextId++, name, args: args ?? {} }),
    ) as {
      args: Record<string, unknown>;
    };
    if (name !== "http.fetch" || request.args.json !== true) {
      return fake.invoke(name, request.args);
    }
    // As the core does with a body asked for as JSON: written into the answer's text as it is,
    // which the page parses once.
    const answer = (await fake.invoke(name, {
      ...request.args,
      json: false,
    })) as { body?: string };
    const { body, ...head } = answer;
    if (body === undefined || body === "") return answer;
    return JSON.parse(
      `${JSON.stringify(head).slice(0, -1)},"json":${body}}`,
    ) as unknown;
  },
};
const sessions = new SessionExchange({ saveSession: () => Promise.resolve() });

/** An engine that has absorbed the folder's files. */
async function engineOver(
  storage: WatchEngineDeps["storage"],
): Promise<WatchEngine> {
  const engine = new WatchEngine(
    { ...session },
    {
      ...DEFAULT_SETTINGS,
      watchFolder: FOLDER,
      localFolder: "/home/bench/Downloads",
    },
    {
      onDownload: () => undefined,
      onFailure: () => undefined,
      onPoll: () => undefined,
    },
    { storage, store: new SettingsStore(), notify: () => Promise.resolve() },
  );
  await engine.start();
  await engine.pollOnce();
  return engine;
}

/** A folder served through the fake core; `extra` adds entries to each listing. */
function throughCore(
  route: string,
  baseJson: string[],
  extra: () => string[],
): WatchEngineDeps["storage"] {
  http.on(
    `GET https://www.example.invalid/api/sftpgo-user/dirs?path=${encodeURIComponent(route)}`,
    () => ({
      status: 200,
      body: `[${[...baseJson, ...extra()].join(",")}]`,
    }),
  );
  const client = new StorageClient(sessions);
  return {
    listFolder: (live, folder) =>
      client.listFolder(live, folder === FOLDER ? route : folder),
    buildDownloadRequest: (live, path) =>
      client.buildDownloadRequest(live, path),
  };
}

/** A folder whose listing is handed over already parsed. */
function parsed(
  baseEntries: RemoteEntry[],
  extra: () => RemoteEntry[],
): WatchEngineDeps["storage"] {
  const client = new StorageClient(sessions);
  return {
    listFolder: () => Promise.resolve([...baseEntries, ...extra()]),
    buildDownloadRequest: (live, path) =>
      client.buildDownloadRequest(live, path),
  };
}

// Each poll of "first seen" shows a batch never seen before; each poll of "downloaded" shows the
// previous batch a second time (100 downloads and a seen-map save) and the next batch.
for (const files of SIZES) {
  const baseEntries = Array.from({ length: files }, (_, i) =>
    entry(`file-${i}.pdf`, 1000 + i),
  );
  const baseJson = listedJson(baseEntries);
  let a = 0;
  let b = 0;
  let c = 0;
  let d = 0;
  const route = (name: string) => `/bench/${files}/${name}`;
  const engines = {
    coreNone: await engineOver(throughCore(route("a"), baseJson, () => [])),
    coreFirst: await engineOver(
      throughCore(route("b"), baseJson, () => batchJson(++a)),
    ),
    coreDownload: await engineOver(
      throughCore(route("c"), baseJson, () => [
        ...batchJson(b),
        ...batchJson(++b),
      ]),
    ),
    onlyNone: await engineOver(parsed(baseEntries, () => [])),
    onlyFirst: await engineOver(parsed(baseEntries, () => batch(++c))),
    onlyDownload: await engineOver(
      parsed(baseEntries, () => [...batch(d), ...batch(++d)]),
    ),
  };
  const label = files.toLocaleString("en");

  const core = `${label} files through the core`;
  const only = `${label} files, engine only`;
  describe(`one poll of ${label} files, through the core`, () => {
    bench(
      "no file new",
      timed(`${core}, no file new`, engines.coreNone),
      OPTIONS,
    );
    bench(
      "100 new files, first seen",
      timed(`${core}, 100 first seen`, engines.coreFirst),
      OPTIONS,
    );
    bench(
      "100 new files downloaded",
      timed(`${core}, 100 downloaded`, engines.coreDownload),
      OPTIONS,
    );
  });

  describe(`one poll of ${label} files, engine only`, () => {
    bench(
      "no file new",
      timed(`${only}, no file new`, engines.onlyNone),
      OPTIONS,
    );
    bench(
      "100 new files, first seen",
      timed(`${only}, 100 first seen`, engines.onlyFirst),
      OPTIONS,
    );
    bench(
      "100 new files downloaded",
      timed(`${only}, 100 downloaded`, engines.onlyDownload),
      OPTIONS,
    );
  });
}

// With subfolders: one poll of a tree of 100 folders of 100 files each, beside one flat folder of
// the same 10,000 files, both through the core. The tree costs 101 listings, four in flight.
{
  const FOLDERS = 100;
  const PER_FOLDER = 100;
  const treeRoot = "/bench/tree";
  const flatRoot = "/bench/flat";
  const listingUrl = (folder: string) =>
    `GET https://www.example.invalid/api/sftpgo-user/dirs?path=${encodeURIComponent(folder)}`;
  const folderEntry = (name: string) => ({
    name,
    size: -1,
    mode: 0o40755,
    last_modified: 1,
  });

  http.on(listingUrl(treeRoot), () => ({
    status: 200,
    body: JSON.stringify(
      Array.from({ length: FOLDERS }, (_, i) => folderEntry(`dir-${i}`)),
    ),
  }));
  for (let i = 0; i < FOLDERS; i++) {
    const body = `[${listedJson(
      Array.from({ length: PER_FOLDER }, (_, j) =>
        entry(`file-${i}-${j}.pdf`, 1000 + j),
      ),
    ).join(",")}]`;
    http.on(listingUrl(`${treeRoot}/dir-${i}`), () => ({ status: 200, body }));
  }
  const flatBody = `[${listedJson(
    Array.from({ length: FOLDERS * PER_FOLDER }, (_, i) =>
      entry(`file-${i}.pdf`, 1000 + i),
    ),
  ).join(",")}]`;
  http.on(listingUrl(flatRoot), () => ({ status: 200, body: flatBody }));

  const client = new StorageClient(sessions);
  const over = async (watchFolder: string, includeSubfolders: boolean) => {
    const engine = new WatchEngine(
      { ...session },
      {
        ...DEFAULT_SETTINGS,
        watchFolder,
        localFolder: "/home/bench/Downloads",
        includeSubfolders,
      },
      {
        onDownload: () => undefined,
        onFailure: () => undefined,
        onPoll: () => undefined,
      },
      {
        storage: {
          listFolder: (live, folder) => client.listFolder(live, folder),
          buildDownloadRequest: (live, path) =>
            client.buildDownloadRequest(live, path),
        },
        store: new SettingsStore(),
        notify: () => Promise.resolve(),
      },
    );
    await engine.start();
    await engine.pollOnce();
    return engine;
  };
  const tree = await over(treeRoot, true);
  const flat = await over(flatRoot, false);
  describe("one poll of 10,000 files, no file new: 100 folders × 100 files against one folder", () => {
    bench(
      "tree of 100 folders × 100 files",
      timed("tree of 100 folders × 100 files, through the core", tree),
      OPTIONS,
    );
    bench(
      "flat folder of 10,000 files",
      timed("flat folder of 10,000 files, through the core", flat),
      OPTIONS,
    );
  });
}
