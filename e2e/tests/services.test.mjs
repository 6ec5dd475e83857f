// SPDX-License-Identifier: MIT
// The services the page calls, each from the real page, checked where the desktop sees the effect:
// the store's file on disk, the Secret Service, dunst's notification history and the tray menu
// on the session bus.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke } from '../lib/core.mjs';
import {
  clickTrayEntry,
  findTrayOwner,
  openTrayMenu,
  readTrayMenu,
  readTrayTitle,
  shownNotifications,
} from '../lib/desktop.mjs';
import { waitFor } from '../lib/flows.mjs';
import { startProgram, waitForPageReady } from '../lib/program.mjs';

const dataDir = path.join(
  process.env.XDG_DATA_HOME ?? path.join(process.env.HOME, '.local/share'),
  'com.corvella.autodownload',
);

describe('the services the page may call', () => {
  let program;
  let browser;

  before(async () => {
    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
  });

  after(async () => {
    await program?.stop();
  });

  it('keeps a store file that survives as JSON on disk, in the order keys were set', async () => {
    const file = { path: 'e2e-store.json' };
    assert.deepEqual(await invoke(browser, 'store.load', file), { value: { damaged: false } });
    await invoke(browser, 'store.set', { ...file, key: 'watching', value: true });
    await invoke(browser, 'store.set', {
      ...file,
      key: 'appSettings',
      value: { localFolder: '/tmp/in' },
    });
    assert.deepEqual(await invoke(browser, 'store.save', file), { value: null });

    const onDisk = readFileSync(path.join(dataDir, 'e2e-store.json'), 'utf8');
    assert.deepEqual(Object.keys(JSON.parse(onDisk)), ['watching', 'appSettings']);
    assert.deepEqual(JSON.parse(onDisk).appSettings, { localFolder: '/tmp/in' });
    assert.deepEqual(await invoke(browser, 'store.reload', file), { value: { damaged: false } });
    assert.deepEqual(await invoke(browser, 'store.entries', file), {
      value: [
        ['watching', true],
        ['appSettings', { localFolder: '/tmp/in' }],
      ],
    });

    const refused = await invoke(browser, 'store.load', { path: '../outside.json' });
    assert.match(refused.failed, /`path`/);

    // One member on its own reaches the disk beside the file, and a reload finds it.
    await invoke(browser, 'store.setMember', {
      ...file,
      key: 'seenSizes:x',
      member: '/Storage/a b.pdf',
      value: 7,
    });
    assert.equal(readFileSync(path.join(dataDir, 'e2e-store.json'), 'utf8'), onDisk);
    assert.deepEqual(await invoke(browser, 'store.reload', file), { value: { damaged: false } });
    assert.deepEqual(await invoke(browser, 'store.get', { ...file, key: 'seenSizes:x' }), {
      value: { '/Storage/a b.pdf': 7 },
    });
  });

  it('keeps a damaged store file aside and tells the page', async () => {
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(path.join(dataDir, 'e2e-damaged.json'), '{"appSettings": {"watch');
    assert.deepEqual(await invoke(browser, 'store.load', { path: 'e2e-damaged.json' }), {
      value: { damaged: true },
    });
    assert.equal(
      readFileSync(path.join(dataDir, 'e2e-damaged.json.damaged'), 'utf8'),
      '{"appSettings": {"watch',
    );
    assert.deepEqual(await invoke(browser, 'store.length', { path: 'e2e-damaged.json' }), {
      value: 0,
    });
  });

  it('round-trips the session through the Secret Service', async () => {
    const session = JSON.stringify({ accessToken: 'token-é', expiresAt: 1765700000000 });
    assert.deepEqual(await invoke(browser, 'credentials.set', { secret: session }), {
      value: null,
    });
    assert.deepEqual(await invoke(browser, 'credentials.get'), { value: session });
    assert.deepEqual(await invoke(browser, 'credentials.delete'), { value: null });
    assert.deepEqual(await invoke(browser, 'credentials.get'), { value: null });
  });

  it('refuses an HTTP request outside the allow-list before anything is sent', async () => {
    const unlisted = 'https://example.org/steal';
    assert.deepEqual(await invoke(browser, 'http.fetch', { url: unlisted, method: 'GET', headers: [], body: null }), {
      failed: `url not allowed on the configured scope: ${unlisted}`,
    });
    const plain = 'http://www.corvella.localhost:8443/web/api/auth/autodownload-session';
    assert.deepEqual(await invoke(browser, 'http.fetch', { url: plain, method: 'GET', headers: [], body: null }), {
      failed: `url not allowed on the configured scope: ${plain}`,
    });
    assert.deepEqual(await invoke(browser, 'http.fetch', { url: 'file:///etc/passwd', headers: [] }), {
      failed: 'scheme file not supported',
    });
  });

  it('shows a notification with its title and body', async () => {
    assert.deepEqual(await invoke(browser, 'notification.isPermissionGranted'), { value: true });
    assert.deepEqual(await invoke(browser, 'notification.requestPermission'), { value: 'granted' });
    assert.deepEqual(
      await invoke(browser, 'notification.notify', {
        title: 'File downloaded',
        body: 'report-e2e.pdf',
      }),
      { value: null },
    );
    const shown = await waitFor(
      async () => (await shownNotifications()).find((entry) => entry.body === 'report-e2e.pdf'),
      'the notification in dunst history',
    );
    assert.equal(shown.summary, 'File downloaded');
  });

  it('shows the status sent by update_tray_menu in the tray menu, and Stop watching reaches the page', async () => {
    const owner = await findTrayOwner();
    const start = await readTrayMenu(owner);
    assert.deepEqual(
      start.map((entry) => entry.label),
      [
        'Downloader: Not signed in',
        '0 files downloaded this session',
        '',
        'Open window\u2026',
        'Quit',
      ],
    );

    assert.deepEqual(
      await invoke(browser, 'update_tray_menu', {
        watching: true,
        sessionCount: 1,
        signedIn: true,
      }),
      { value: null },
    );
    const menu = await readTrayMenu(owner);
    assert.deepEqual(
      menu.map(({ label, enabled, separator }) => ({ label, enabled, separator })),
      [
        { label: 'Downloader: Active', enabled: false, separator: false },
        { label: '1 file downloaded this session', enabled: false, separator: false },
        { label: '', enabled: true, separator: true },
        { label: 'Pause for 1 hour', enabled: true, separator: false },
        { label: 'Pause until tomorrow', enabled: true, separator: false },
        { label: 'Stop watching', enabled: true, separator: false },
        { label: 'Open window\u2026', enabled: true, separator: false },
        { label: 'Quit', enabled: true, separator: false },
      ],
    );
    assert.equal(
      await readTrayTitle(owner),
      'Corvella Auto-Downloader \u2014 Active (1 downloaded)',
    );

    const refused = await invoke(browser, 'update_tray_menu', {
      watching: false,
      sessionCount: -1,
      signedIn: true,
    });
    assert.match(refused.failed, /sessionCount/);
    assert.deepEqual(
      (await readTrayMenu(owner)).map((entry) => entry.label),
      menu.map((entry) => entry.label),
    );

    await browser.execute(() => {
      window.__e2eTray = [];
      for (const name of ['tray-stop-request', 'tray-menu-open']) {
        window.__corvellaCore.listen(name, (payload) => window.__e2eTray.push({ name, payload }));
      }
    });
    const stop = menu.find((entry) => entry.label === 'Stop watching');
    await clickTrayEntry(owner, stop.id);
    await openTrayMenu(owner);
    const heard = await waitFor(async () => {
      const events = await browser.execute(() => window.__e2eTray);
      return events.length >= 2 ? events : null;
    }, 'the tray events in the page');
    assert.deepEqual(heard, [
      { name: 'tray-stop-request', payload: null },
      { name: 'tray-menu-open', payload: null },
    ]);
  });

  it('sizes the main window in logical pixels and tells the page', async () => {
    // The page may have sized its window already; the core must report what the page sees.
    const seen = await browser.execute(() => ({
      width: window.innerWidth,
      height: window.innerHeight,
    }));
    assert.deepEqual(await invoke(browser, 'window.innerSize'), { value: seen });
    // Signed out, the tray's Stop watching above must not have given the login screen the wide frame.
    assert.equal(seen.width, 1020);
    assert.ok(
      (await browser.execute(() => document.querySelector('.frame').getBoundingClientRect().width)) <= 400,
      'the login screen keeps its narrow column',
    );
    await browser.execute(() => {
      window.__e2eResized = [];
      window.__corvellaCore.listen('window-resized', (size) => window.__e2eResized.push(size));
    });
    assert.deepEqual(await invoke(browser, 'window.setSize', { width: 600, height: 650 }), {
      value: null,
    });
    const resized = await waitFor(async () => {
      const sizes = await browser.execute(() => window.__e2eResized);
      return sizes.find((size) => size.width === 600 && size.height === 650);
    }, 'the window-resized event');
    assert.deepEqual(resized, { width: 600, height: 650 });
    assert.deepEqual(await invoke(browser, 'window.innerSize'), {
      value: { width: 600, height: 650 },
    });
    assert.deepEqual(await invoke(browser, 'window.isMaximized'), { value: false });
    assert.deepEqual(
      await browser.execute(() => [window.innerWidth, window.innerHeight]),
      [600, 650],
    );
  });

  it('answers the folder chooser with a preset answer in test builds', async () => {
    const folder = path.join(process.env.HOME, 'chosen-folder');
    mkdirSync(folder, { recursive: true });
    assert.deepEqual(await invoke(browser, 'dialog.presetAnswer', { answer: folder }), {
      value: null,
    });
    assert.deepEqual(
      await invoke(browser, 'dialog.open', {
        title: 'Choose the local folder',
        directory: true,
        multiple: false,
      }),
      { value: folder },
    );
    assert.ok(existsSync(folder));
  });
});
