// SPDX-License-Identifier: MIT
// The window fits small and common screens at scale 1 and 2, centred, with the screens' primary
// buttons in reach; where the user puts it is where it opens next time.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { startStandins } from '../../dev/standins.mjs';
import { signInByCode, startFresh, waitFor } from '../lib/flows.mjs';
import { artifactsDir, startProgram, waitForPageReady } from '../lib/program.mjs';

const run = promisify(execFile);
const TITLE = 'Corvella Auto-Downloader';

/** A virtual display of the given size of its own; answers its name and a stop. */
async function startDisplay(width, height) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', `${width}x${height}x24`], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return {
    name: `:${number}`,
    stop: () =>
      new Promise((resolve) => {
        if (server.exitCode !== null) return resolve();
        server.once('exit', resolve);
        server.kill('SIGTERM');
      }),
  };
}

/**
 * The main window's frame on the display, in device pixels; null while there is none. xdotool
 * fails when nothing matches and when a window it is walking goes away (BadWindow), as the
 * program's short-lived windows do at start: both mean "ask again".
 */
async function windowGeometry(display) {
  const env = { ...process.env, DISPLAY: display };
  try {
    const { stdout: ids } = await run('xdotool', ['search', '--onlyvisible', '--name', TITLE], { env });
    const id = ids.trim().split('\n').at(-1);
    const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', id], { env });
    const value = (key) => Number(stdout.match(new RegExp(`^${key}=(-?\\d+)$`, 'm'))[1]);
    return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
  } catch {
    return null;
  }
}

/**
 * Whether the element is wholly inside the window's viewport; `scroll`: after its scrolling area
 * has brought it into view, as a user scrolling to it would.
 */
const inView = (browser, selector, scroll = false) =>
  browser.execute((css, scrolled) => {
    const element = document.querySelector(css);
    if (element === null) return null;
    if (scrolled) element.scrollIntoView({ block: 'nearest' });
    const box = element.getBoundingClientRect();
    return box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth;
  }, selector, scroll);

/** Runs `body` with the program started on its own display of that size, at that scale. */
async function onScreen({ width, height, scale }, body) {
  const display = await startDisplay(width, height);
  const saved = { DISPLAY: process.env.DISPLAY, GDK_SCALE: process.env.GDK_SCALE };
  process.env.DISPLAY = display.name;
  process.env.GDK_SCALE = String(scale);
  let program;
  try {
    program = await startProgram();
    await body(program.browser, display.name);
  } finally {
    await program?.stop();
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    await display.stop();
  }
}

describe('the window on small and common screens', () => {
  let standins;
  let root;

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    standins = await startStandins({ storageRoot: root, log: () => {} });
  });

  after(async () => {
    await standins?.close();
    rmSync(root, { recursive: true, force: true });
  });

  for (const screen of [
    { width: 1024, height: 600, scale: 1 },
    { width: 1024, height: 600, scale: 2 },
    { width: 1366, height: 768, scale: 1 },
    { width: 1366, height: 768, scale: 2 },
  ]) {
    const name = `${screen.width}x${screen.height} at scale ${screen.scale}`;
    it(`fits ${name}, centred, with the primary buttons in reach`, async () => {
      await onScreen(screen, async (browser, display) => {
        await startFresh(browser);
        const frame = await waitFor(async () => {
          const now = await windowGeometry(display);
          if (now === null) return null;
          // Placed: the window was made at another size first.
          return now.width > 480 * screen.scale || now.height < 540 * screen.scale ? now : null;
        }, 'the placed window');
        assert.ok(frame.x >= 0 && frame.y >= 0, `on the screen: ${JSON.stringify(frame)}`);
        assert.ok(frame.x + frame.width <= screen.width, `not past the right edge: ${JSON.stringify(frame)}`);
        assert.ok(frame.y + frame.height <= screen.height, `not past the bottom: ${JSON.stringify(frame)}`);
        assert.ok(Math.abs(screen.width - frame.width - 2 * frame.x) <= screen.scale, 'centred across');
        assert.ok(Math.abs(screen.height - frame.height - 2 * frame.y) <= screen.scale, 'centred down');
        const ratio = await browser.execute(() => window.devicePixelRatio);
        assert.equal(ratio, screen.scale);

        // The login form scrolls on a short screen; its button can be scrolled to.
        assert.equal(await inView(browser, 'button[type="submit"]', true), true, 'the login button');
        await browser.saveScreenshot(path.join(artifactsDir, `window-login-${screen.width}x${screen.height}-${screen.scale}x.png`));

        await signInByCode(browser);
        // Setup's footer holds Save and Start watching.
        await waitFor(() => inView(browser, '.screen__footer'), 'the setup footer in view');
        const size = await browser.execute(() => [window.innerWidth, window.innerHeight]);
        assert.ok(size[0] * screen.scale <= screen.width && size[1] * screen.scale <= screen.height);
        await browser.saveScreenshot(path.join(artifactsDir, `window-setup-${screen.width}x${screen.height}-${screen.scale}x.png`));
        await startFresh(browser);
      });
    });
  }

  it('opens where the user left it and at the size they gave it', async () => {
    const screen = { width: 1366, height: 768, scale: 1 };
    let placed;
    await onScreen(screen, async (browser, display) => {
      await startFresh(browser);
      await waitForPageReady(browser);
      await browser.executeAsync((done) => {
        const core = window.__corvellaCore;
        core
          .invoke('window.setSize', { width: 800, height: 500 })
          .then(() => core.invoke('window.move', { x: 60, y: 40 }))
          .then(done, done);
      });
      placed = await waitFor(async () => {
        const now = await windowGeometry(display);
        return now?.x === 60 && now.y === 40 && now.width === 800 ? now : null;
      }, 'the window where it was put');
      // The place is stored once moves settle.
      await waitFor(
        () =>
          browser.executeAsync((done) => {
            window.__corvellaCore
              .invoke('store.get', { path: 'settings.json', key: 'windowPlace' })
              .then((place) => done(place?.x === 60 && place?.y === 40 && place?.width === 800), () => done(false));
          }),
        'the stored place',
      );
    });
    await onScreen(screen, async (_browser, display) => {
      await waitFor(async () => {
        const now = await windowGeometry(display);
        return now?.x === placed.x && now.y === placed.y && now.width === placed.width && now.height === placed.height
          ? now
          : null;
      }, 'the window back where it was');
    });
  });
});
