// SPDX-License-Identifier: MIT
// The program against the stand-ins, as most test files need it: storage with a watch folder, the
// program signed in with its folders chosen and, if asked, watching. Called inside a describe(),
// it adds the before() that sets all this up and the after() that leaves no session behind and
// stops everything it started.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

import { FORWARDED_HEADER } from '../../dev/lib/storage.mjs';
import { startStandins } from '../../dev/standins.mjs';
import { findTrayOwner } from './desktop.mjs';
import { chooseFolders, leaveNoSession, signInByCode, startFresh, startWatching, waitFor } from './flows.mjs';
import { startProgram, trayHostForEveryProgram, waitForPageReady } from './program.mjs';
import { startTrayHost } from './tray-host.mjs';

/** The last entry of a request log now, to count what comes after it. */
export const logMark = (standins) => standins.requestLog.since(0).at(-1)?.seq ?? 0;

/**
 * Whether a logged request is a successful listing of `folder` itself (not of a folder below it)
 * that the program sent: the backend's forward of it to the storage is logged too, and is not
 * another listing.
 */
export function isListingOf(entry, folder) {
  if (entry.method !== 'GET' || entry.status !== 200) return false;
  if (entry.headers?.[FORWARDED_HEADER] !== undefined) return false;
  const url = new URL(entry.url, 'https://logged.invalid');
  return url.pathname.endsWith('/dirs') && url.searchParams.get('path') === folder;
}

/**
 * Waits until the stand-ins have answered `count` listings of `folder` after the log entry `from`
 * (now, unless given). A check that nothing arrived asserts only after this: it then stands for
 * polls that happened, not for time that passed.
 */
export async function waitForListings(standins, folder, count, { from = logMark(standins), timeoutMs = 30000 } = {}) {
  await waitFor(
    () => standins.requestLog.since(from).filter((entry) => isListingOf(entry, folder)).length >= count,
    `${count} listing(s) of ${folder}`,
    timeoutMs,
  );
}

/**
 * Options, all optional:
 *   files        { 'Inbox/a.txt': contents } placed under /Storage before anything starts
 *   folder       the watch folder under /Storage (made empty unless files put something in it)
 *   signIn       sign in by code (default true); choose the folders too (choose, default true)
 *   watch        start watching; `listings` then waits for that many listings since the start
 *   tray         a stand-in tray host (unless every program gets one) and `trayOwner` found
 *   args         switches for the test build, after --automation
 *   beforeStart  runs before the program starts; beforeStop before the after() tidies up
 * The handle's fields (browser, program, standins, root, local, trayOwner) are set in before().
 */
export function signedInProgram(options = {}) {
  const {
    files = {},
    folder = 'Inbox',
    signIn = true,
    choose = signIn,
    watch = false,
    listings = 0,
    tray = false,
    args = [],
    beforeStart,
    beforeStop,
  } = options;
  const memberSecret = `e2e-${process.pid}`;
  let trayHost;

  const app = {
    browser: undefined,
    program: undefined,
    standins: undefined,
    root: undefined,
    local: undefined,
    trayOwner: undefined,
    folderPath: `/Storage/${folder}`,
    /** A path in the watch folder of the storage. */
    remote: (...parts) => path.join(app.root, 'Storage', folder, ...parts),
    /** Writes a file into the watch folder (subfolders made as needed). */
    drop(relative, contents) {
      mkdirSync(path.dirname(app.remote(relative)), { recursive: true });
      writeFileSync(app.remote(relative), contents);
    },
    /** Where a file of the watch folder lands. */
    arrived: (...parts) => path.join(app.local, ...parts),
    /** See waitForListings: listings of the watch folder. */
    listings: (count, more = {}) => waitForListings(app.standins, app.folderPath, count, more),
    logMark: () => logMark(app.standins),
    /** The stand-ins go away, as a service that cannot be reached. */
    async stopStandins() {
      await app.standins?.close();
      app.standins = undefined;
    },
    /** The stand-ins (back) up, keeping the sign-ins they handed out before. */
    async startStandins() {
      app.standins = await startStandins({ storageRoot: app.root, memberSecret, log: () => {} });
    },
    async startProgram() {
      app.program = await startProgram({ args });
      app.browser = app.program.browser;
      await waitForPageReady(app.browser);
    },
    async restartProgram() {
      await app.program?.stop();
      await app.startProgram();
    },
  };

  before(async () => {
    app.root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    app.local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(app.remote(), { recursive: true });
    for (const [name, contents] of Object.entries(files)) {
      const file = path.join(app.root, 'Storage', name);
      mkdirSync(path.dirname(file), { recursive: true });
      writeFileSync(file, contents);
    }
    // With CORVELLA_TRAY_HOST=1 the program comes with a host of its own; a second could not own the name.
    if (tray && !trayHostForEveryProgram) trayHost = await startTrayHost();
    await app.startStandins();
    await beforeStart?.(app);
    await app.startProgram();
    await startFresh(app.browser);
    if (tray) app.trayOwner = await findTrayOwner();
    if (signIn) await signInByCode(app.browser);
    if (choose) await chooseFolders(app.browser, folder, app.local);
    if (watch) {
      const from = app.logMark();
      await startWatching(app.browser);
      if (listings > 0) await app.listings(listings, { from });
    }
  });

  after(async () => {
    try {
      await beforeStop?.(app);
      await leaveNoSession(app.browser);
    } finally {
      await app.program?.stop();
      await app.stopStandins();
      await trayHost?.stop();
      if (app.root) rmSync(app.root, { recursive: true, force: true });
      if (app.local) rmSync(app.local, { recursive: true, force: true });
    }
  });

  return app;
}
