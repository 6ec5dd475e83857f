// SPDX-License-Identifier: MIT
// Downloads on the real program against the stand-ins: a slow large file never holds back a small
// one and shows its progress, a broken download continues where it stopped, a local file the user
// edited survives, files that finish together make one notification, and catching up with what
// arrived while stopped happens only when asked, whenever it is asked.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  renameSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { shownNotifications } from "../lib/desktop.mjs";
import { bodyText, startWatching, waitFor } from "../lib/flows.mjs";
import { artifactsDir } from "../lib/program.mjs";
import { isListingOf, signedInProgram } from "../lib/session.mjs";

describe("downloads", () => {
  // Watching, after the baseline and one poll.
  const app = signedInProgram({
    files: { "Inbox/already.txt": "was here before watching\n" },
    watch: true,
    listings: 2,
  });
  const { drop, arrived } = app;

  /**
   * Stops watching, then puts `name` into the storage: a file that arrived while stopped, its
   * time later than the stop (the file system's clock may lag the one the page read a little).
   */
  async function stopAndDrop(name) {
    await (await app.browser.$("button=Stop watching")).click();
    await waitFor(
      async () => (await bodyText(app.browser)).includes("Start watching"),
      "the setup screen",
    );
    // The page stops its run before it shows the setup screen.
    const stoppedAt = Date.now();
    await waitFor(() => {
      drop(name, `${name}\n`);
      return statSync(app.remote(name)).mtimeMs > stoppedAt;
    }, `${name} with a time after the stop`);
  }

  it("fetches a small file within two polls while a large one downloads slowly, showing its progress", async () => {
    const big = randomBytes(4 * 1024 * 1024);
    app.standins.faults.addDownload({
      kind: "throttle",
      bytesPerSecond: 160 * 1024,
      path: "/Storage/Inbox/big.bin",
    });
    drop("big.bin", big);
    const bar = await app.browser.$('[role="progressbar"][aria-label="big.bin"]');
    await bar.waitForExist({ timeout: 30000 });

    const small = randomBytes(2000);
    const droppedAt = app.logMark();
    drop("small.txt", small);
    await waitFor(() => existsSync(arrived("small.txt")), "the small file", 30000);
    // Counted in polls, not in seconds: the one that sees it, and two more at most, before its
    // download begins.
    const since = app.standins.requestLog.since(droppedAt);
    const fetchedAt = since.findIndex(
      (entry) => entry.url.includes("small.txt") && !isListingOf(entry, app.folderPath),
    );
    const polls = since
      .slice(0, fetchedAt)
      .filter((entry) => isListingOf(entry, app.folderPath)).length;
    assert.ok(fetchedAt > 0 && polls >= 1 && polls <= 3, `fetched after ${polls} polls`);
    assert.ok(readFileSync(arrived("small.txt")).equals(small));
    assert.equal(
      existsSync(arrived("big.bin")),
      false,
      "the large file is still on its way",
    );

    await waitFor(
      async () =>
        /^[\d.]+ of 4\.2 MB · [\d.]+ KB\/s · \d+ s left$/.test(
          (await bar.getAttribute("aria-valuetext")) ?? "",
        ),
      "the progress text",
    );
    const percent = Number(await bar.getAttribute("aria-valuenow"));
    assert.ok(percent > 0 && percent < 100, `progress ${percent} %`);
    assert.match(await bodyText(app.browser), /of 4\.2 MB · /);
    await app.browser.saveScreenshot(
      path.join(artifactsDir, "downloads-progress.png"),
    );

    await waitFor(
      () => existsSync(arrived("big.bin")),
      "the large file",
      60000,
    );
    assert.ok(
      readFileSync(arrived("big.bin")).equals(big),
      "the large file arrived byte for byte",
    );
    await waitFor(
      async () => !(await bar.isExisting()),
      "the progress bar to go",
    );
  });

  it("continues a download broken at 60 % with one Range request", async () => {
    const bytes = randomBytes(3 * 1024 * 1024);
    const storagePath = "/Storage/Inbox/broken.bin";
    const brokenAfter = Math.floor(bytes.length * 0.6);
    app.standins.faults.addDownload({
      kind: "reset",
      afterBytes: brokenAfter,
      path: storagePath,
    });
    const since = app.standins.requestLog.since().at(-1)?.seq ?? 0;
    drop("broken.bin", bytes);
    await waitFor(
      () => existsSync(arrived("broken.bin")),
      "the broken file",
      40000,
    );
    assert.ok(
      readFileSync(arrived("broken.bin")).equals(bytes),
      "byte for byte right",
    );

    const ranged = app.standins.requestLog
      .since(since)
      .filter(
        (entry) =>
          entry.service === "backend" &&
          entry.url.includes("broken.bin") &&
          entry.headers.range,
      );
    assert.equal(ranged.length, 1);
    assert.match(ranged[0].headers.range, /^bytes=\d+-$/);
    assert.ok(ranged[0].headers["if-range"], "the Range carries a validator");
    assert.equal(ranged[0].status, 206);

    // The server counts what it wrote; a reset throws away what was still in its socket, so the
    // client may hold less than the 60 % written. The ranged answer must carry only the rest.
    const start = Number(/^bytes=(\d+)-$/.exec(ranged[0].headers.range)[1]);
    const served = app.standins.served.list()[storagePath];
    assert.equal(served.requests, 2);
    assert.ok(
      start > 0 && start <= brokenAfter,
      `the second request continues where the first broke off (at ${start})`,
    );
    assert.equal(served.bytes - brokenAfter, bytes.length - start, "only the rest was sent again");
  });

  it("keeps an edited local file beside the new one, and replaces one that only grew remotely", async () => {
    drop("notes.txt", "first version\n");
    await waitFor(
      () => existsSync(arrived("notes.txt")),
      "the first version",
      30000,
    );
    writeFileSync(arrived("notes.txt"), "first version\nand my own line\n", {
      flag: "w",
    });

    drop("notes.txt", "first version, second remote version\n");
    const copy = () =>
      readdirSync(app.local).find((name) => name.startsWith("notes (local copy "));
    await waitFor(copy, "the kept copy", 30000);
    assert.match(
      copy(),
      /^notes \(local copy \d{4}-\d\d-\d\d \d\d-\d\d\)\.txt$/,
    );
    assert.equal(
      readFileSync(path.join(app.local, copy()), "utf8"),
      "first version\nand my own line\n",
    );
    await waitFor(
      () =>
        readFileSync(arrived("notes.txt"), "utf8") ===
        "first version, second remote version\n",
      "the new version",
    );
    await waitFor(
      async () =>
        (await shownNotifications()).some((entry) =>
          entry.body.includes(`kept as ${copy()}`),
        ),
      "the notification saying where the local file went",
    );

    drop("notes.txt", "first version, second remote version, and a third\n");
    await waitFor(
      () =>
        readFileSync(arrived("notes.txt"), "utf8") ===
        "first version, second remote version, and a third\n",
      "the grown file replaced",
      30000,
    );
    assert.equal(
      readdirSync(app.local).filter((name) => name.startsWith("notes")).length,
      2,
    );
  });

  it("tells about twenty files that finish together in one notification, in arrival order", async () => {
    // Written one after another outside the storage, then moved in at once, so that they arrive
    // in one poll and their times say the order: the reverse of their names.
    const staging = mkdtempSync(path.join(app.root, "staging-"));
    const names = Array.from(
      { length: 20 },
      (_, i) => `burst-${String(20 - i).padStart(2, "0")}.txt`,
    );
    for (const name of names) {
      writeFileSync(path.join(staging, name), `${name}\n`);
      await sleep(5);
    }
    for (const name of names) renameSync(path.join(staging, name), app.remote(name));
    await waitFor(
      () => names.every((name) => existsSync(arrived(name))),
      "the burst",
      30000,
    );
    const burst = await waitFor(async () => {
      const shown = await shownNotifications();
      return shown.some((entry) => entry.summary === "20 files downloaded")
        ? shown
        : null;
    }, "the notification");
    const ofBurst = burst.filter((entry) => /burst-\d\d\.txt/.test(entry.body));
    assert.equal(ofBurst.length, 1, JSON.stringify(ofBurst));
    assert.ok(
      ofBurst[0].body.startsWith("burst-20.txt, burst-19.txt, burst-18.txt and 17 more"),
      ofBurst[0].body,
    );
    assert.ok(ofBurst[0].body.includes(`in ${app.local}`), ofBurst[0].body);
  });

  it("leaves files that arrived while stopped alone unless asked, and fetches them once catch-up is ticked later", async () => {
    await stopAndDrop("away-1.txt");
    await startWatching(app.browser);
    await waitFor(
      async () =>
        (await bodyText(app.browser)).includes(
          "1 file that arrived while you were away was left alone.",
        ),
      "the files left alone told",
    );
    await app.listings(4);
    assert.equal(
      existsSync(arrived("away-1.txt")),
      false,
      "left alone without catching up",
    );

    // Ticked only now: the next start fetches what the run before left alone too.
    await stopAndDrop("away-2.txt");
    await (
      await app.browser.$(
        "label*=Also download files that arrived while I was away",
      )
    ).click();
    await startWatching(app.browser);
    await waitFor(
      () => existsSync(arrived("away-1.txt")) && existsSync(arrived("away-2.txt")),
      "the files that arrived while away",
      30000,
    );
    assert.ok(!(await bodyText(app.browser)).includes("left alone"));
  });

  it('fetches files left alone at "Download them now"', async () => {
    await stopAndDrop("away-3.txt");
    // Still ticked from the start before: this start leaves files alone.
    const box = await app.browser.$(
      "label*=Also download files that arrived while I was away",
    );
    if (await (await box.$("input")).isSelected()) await box.click();
    await startWatching(app.browser);
    const button = await app.browser.$("button=Download them now");
    await button.waitForExist({ timeout: 20000 });
    await button.click();
    await waitFor(
      () => existsSync(arrived("away-3.txt")),
      "the file left alone, fetched on request",
      30000,
    );
  });
});
