// SPDX-License-Identifier: MIT
// A remote page tries to get into the main window: by the page's own navigation, a redirect, a
// link, a new window. Each time the window must stay on the program's page, and the remote page
// must never run there, reach the core or receive an event.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { roundTrip } from '../lib/core.mjs';
import { waitFor } from '../lib/flows.mjs';
import { programVersion, startProgram, waitForPageReady } from '../lib/program.mjs';

// Reports to its server whatever it manages, then tries to pass for the program's page.
const hostilePage = `<!doctype html><script>
  const report = (what) => fetch('/report?' + encodeURIComponent(what)).catch(() => {});
  report('ran');
  const core = window.__corvellaCore;
  if (core) {
    report('handle');
    core.listen('watch-heartbeat', () => report('event'));
    core.invoke('start_watch_heartbeat', { intervalMs: 2000 }).then(() => report('granted'), () => {});
  }
  document.addEventListener('corvella-core:event', () => report('event'));
  document.addEventListener('corvella-core:response', (event) => report('response ' + event.detail));
  document.dispatchEvent(new CustomEvent('corvella-core:request',
    { detail: JSON.stringify({ id: 1, name: 'start_watch_heartbeat', args: {} }) }));
  setTimeout(() => { location.href = 'corvella://app/index.html'; }, 200);
</script>`;

describe('a remote page cannot get into the main window', () => {
  let program;
  let browser;
  let server;
  let base;
  let openerDir;
  const requests = [];
  const reports = [];
  const documentMark = `app-${process.pid}`;

  const openedLinks = () => {
    try {
      return readFileSync(path.join(openerDir, 'opened'), 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };

  before(async () => {
    server = createServer((request, response) => {
      requests.push(request.url);
      if (request.url.startsWith('/report?')) {
        reports.push(decodeURIComponent(request.url.slice('/report?'.length)));
        response.end();
      } else if (request.url === '/redirect') {
        response.writeHead(302, { location: '/hostile.html' });
        response.end();
      } else {
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end(hostilePage);
      }
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    base = `http://127.0.0.1:${server.address().port}`;

    // The desktop's link opener, replaced by one that writes down what it was given.
    openerDir = mkdtempSync(path.join(tmpdir(), 'corvella-opener-'));
    const opener = path.join(openerDir, 'xdg-open');
    writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${openerDir}/opened"\n`);
    chmodSync(opener, 0o755);
    process.env.PATH = `${openerDir}:${process.env.PATH}`;

    program = await startProgram();
    browser = program.browser;
    await waitForPageReady(browser);
    await browser.execute((mark) => {
      window.__e2eDocument = mark;
    }, documentMark);
    // Heartbeats flow the whole time, so a page that got in would have events to receive.
    await browser.executeAsync((done) => {
      window.__corvellaCore.invoke('start_watch_heartbeat', { intervalMs: 2000 }).then(done, done);
    });
  });

  after(async () => {
    await program?.stop();
    server?.close();
    if (openerDir) rmSync(openerDir, { recursive: true, force: true });
  });

  /** Waits until the hostile server has been asked for `path` since the request `from`. */
  const askedFor = (path, from) => waitFor(() => requests.slice(from).includes(path), `a request for ${path}`);

  /**
   * Still the program's page, the same document as before (a remote page that got in and went
   * back would have replaced it), with its handle working and its heartbeats arriving. The page's
   * call reaches the core after whatever the attempt asked of it, and reading the address waits
   * for a navigation under way to end: the attempt has been decided when they answer.
   */
  async function assertStillOnTheApp(how) {
    await roundTrip(browser);
    assert.match(await browser.getUrl(), /^corvella:\/\/app\//, how);
    assert.equal(await browser.execute(() => window.__e2eDocument), documentMark, how);
    assert.equal(await browser.getWindowHandles().then((handles) => handles.length), 1, how);
    const beat = await browser.executeAsync((done) => {
      const unlisten = window.__corvellaCore.listen('watch-heartbeat', () => {
        unlisten();
        done('beat');
      });
      window.__corvellaCore.invoke('start_watch_heartbeat', { intervalMs: 2000 }).catch((error) => done(error.message));
    });
    assert.equal(beat, 'beat', how);
    assert.deepEqual(reports, [], how);
  }

  async function clickLink(href, target) {
    await browser.execute(
      (address, into) => {
        document.getElementById('e2e-link')?.remove();
        const link = document.createElement('a');
        link.id = 'e2e-link';
        link.href = address;
        if (into) link.target = into;
        link.textContent = 'link';
        link.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;padding:20px;background:#fff';
        document.body.appendChild(link);
      },
      href,
      target ?? '',
    );
    await browser.$('#e2e-link').click();
  }

  it('refuses the page setting window.location', async () => {
    const from = requests.length;
    await browser.execute((address) => {
      window.location.href = address;
    }, `${base}/hostile.html`);
    // The attempt was real: the request went out, and its answer was refused.
    await askedFor('/hostile.html', from);
    await assertStillOnTheApp('window.location');
  });

  it('refuses a redirect to the remote page', async () => {
    const from = requests.length;
    await browser.execute((address) => {
      window.location.assign(address);
    }, `${base}/redirect`);
    await askedFor('/redirect', from);
    await assertStillOnTheApp('redirect');
  });

  it('refuses links to the remote page and opens only https links of the service elsewhere', async () => {
    const from = requests.length;
    await clickLink(`${base}/hostile.html`);
    await askedFor('/hostile.html', from);
    await assertStillOnTheApp('http link');
    await clickLink(`${base}/hostile.html`, '_blank');
    await assertStillOnTheApp('link into a new window');
    await browser.execute((address) => window.open(address), `${base}/hostile.html`);
    await assertStillOnTheApp('window.open');

    // The other host first: the opener that the service's link starts comes after any it started.
    await clickLink('https://attacker.invalid/');
    await assertStillOnTheApp('https link of another host');
    const serviceLink = 'https://www.corvella.localhost:8443/account';
    await clickLink(serviceLink);
    await waitFor(() => openedLinks().length > 0, 'the link handed to the desktop');
    await assertStillOnTheApp('https link of the service');
    assert.deepEqual(openedLinks(), [serviceLink]);
  });

  it('answers arguments nested too deep with an error naming the command, then the next call', async () => {
    const answers = await browser.executeAsync((done) => {
      const nested = (levels) => {
        let value = [];
        for (let i = 1; i < levels; i += 1) value = [value];
        return value;
      };
      const core = window.__corvellaCore;
      const attempt = (levels) =>
        core.invoke('stop_watch_heartbeat', { deep: nested(levels) }).then(
          () => 'resolved',
          (error) => error.message,
        );
      Promise.all([attempt(64), attempt(100000)])
        .then((refused) => core.invoke('app.getVersion', {}).then((version) => done([...refused, version])))
        .catch((error) => done(error.message));
    });
    assert.match(answers[0], /`stop_watch_heartbeat`: nested deeper than 64 levels/);
    assert.notEqual(answers[1], 'resolved');
    assert.equal(answers[2], programVersion);
  });

  it('never ran the remote page in the main window', () => {
    assert.deepEqual(reports, []);
  });
});
