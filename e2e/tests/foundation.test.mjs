// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { artifactsDir, busName, programVersion, startProgram, waitForPageReady } from '../lib/program.mjs';

// A page of another origin that tries every way it has to reach the core and reports back.
const intruderPage = `<!doctype html><script>
  const tried = {};
  tried.ownHandle = typeof window.__corvellaCore;
  tried.messageHandler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvella);
  try { parent.__corvellaCore.invoke('start_watch_heartbeat', { intervalMs: 0 }); tried.parentHandle = 'reached'; }
  catch (error) { tried.parentHandle = error.name; }
  try { parent.document.dispatchEvent(new CustomEvent('corvella-core:request', { detail: '{"id":1,"name":"start_watch_heartbeat","args":{}}' })); tried.parentDocument = 'reached'; }
  catch (error) { tried.parentDocument = error.name; }
  parent.postMessage({ intruder: tried }, '*');
</script>`;

describe('the program starts, shows its page and answers it', () => {
  let program;
  let browser;
  let server;

  before(async () => {
    server = createServer((_request, response) => {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(intruderPage);
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
  });

  after(async () => {
    await program?.stop();
    server?.close();
  });

  it('opens the main window with its title and size, showing the page', async () => {
    assert.equal(await browser.getTitle(), 'Corvella Auto-Downloader');
    assert.match(await browser.getUrl(), /^corvella:\/\/app\//);
    const [width, height] = await browser.execute(() => [window.innerWidth, window.innerHeight]);
    // One size for every screen; the virtual display is large enough for all of it.
    assert.deepEqual([width, height], [1020, 720]);
    const background = await browser.execute(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(255, 255, 255)');
    const logoLoaded = await browser.execute(() =>
      [...document.images].some((image) => image.src.endsWith('/corvella-logo.png') && image.naturalWidth > 0),
    );
    assert.ok(logoLoaded, 'the logo is served from the embedded files');
    await browser.saveScreenshot(path.join(artifactsDir, 'main-window.png'));
  });

  it('answers a command invoked from the page', async () => {
    const answers = await browser.executeAsync((done) => {
      const core = window.__corvellaCore;
      Promise.all([core.invoke('app.getVersion', {}), core.invoke('app.getIdentifier', {})]).then(done, (error) =>
        done(`error: ${error.message}`),
      );
    });
    assert.deepEqual(answers, [programVersion, busName]);
  });

  it('names the argument and the command when an argument cannot be read', async () => {
    const message = await browser.executeAsync((done) => {
      window.__corvellaCore
        .invoke('start_watch_heartbeat', { intervalMs: 2.5 })
        .then(() => done('resolved'), (error) => done(error.message));
    });
    assert.match(message, /intervalMs/);
    assert.match(message, /start_watch_heartbeat/);
  });

  it('delivers heartbeats after start_watch_heartbeat and stops after stop_watch_heartbeat', async () => {
    const beats = await browser.executeAsync((done) => {
      const core = window.__corvellaCore;
      let count = 0;
      const unlisten = core.listen('watch-heartbeat', (payload) => {
        if (payload !== null) done(`unexpected payload ${JSON.stringify(payload)}`);
        count += 1;
        if (count === 2) {
          unlisten();
          core.invoke('stop_watch_heartbeat').then(() => done(count));
        }
      });
      core.invoke('start_watch_heartbeat', { intervalMs: 2000 }).catch((error) => done(error.message));
    });
    assert.equal(beats, 2);

    const afterStop = await browser.executeAsync((done) => {
      let count = 0;
      const unlisten = window.__corvellaCore.listen('watch-heartbeat', () => (count += 1));
      setTimeout(() => {
        unlisten();
        done(count);
      }, 4500);
    });
    assert.ok(afterStop <= 1, `${afterStop} heartbeats after stop`);
  });

  it('refuses a frame of another origin every way it tries', async () => {
    const { port } = server.address();
    const report = await browser.executeAsync((address, done) => {
      let beats = 0;
      const unlisten = window.__corvellaCore.listen('watch-heartbeat', () => (beats += 1));
      window.addEventListener('message', (event) => {
        if (!event.data || !event.data.intruder) return;
        // Give anything that did get through time to beat once.
        setTimeout(() => {
          unlisten();
          done({ ...event.data.intruder, beats });
        }, 1500);
      });
      const frame = document.createElement('iframe');
      frame.src = address;
      document.body.appendChild(frame);
    }, `http://127.0.0.1:${port}/intruder.html`);
    assert.deepEqual(report, {
      ownHandle: 'undefined',
      messageHandler: 'undefined',
      parentHandle: 'SecurityError',
      parentDocument: 'SecurityError',
      beats: 0,
    });
  });
});
