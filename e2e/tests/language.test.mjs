// SPDX-License-Identifier: MIT
// Under a German desktop the page speaks German and writes numbers with a decimal comma: the web
// engine takes the language from the program's locale, which the program got from the session.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startStandins } from '../../dev/standins.mjs';
import { bodyText, leaveNoSession, startFresh, waitFor } from '../lib/flows.mjs';
import { artifactsDir, startProgram } from '../lib/program.mjs';

const GERMAN = { LANG: 'de_DE.UTF-8', LANGUAGE: 'de_DE:de' };

describe('under a German desktop', () => {
  const saved = {};
  let standins;
  let program;
  let browser;
  let root;
  let local;

  before(async () => {
    root = mkdtempSync(path.join(os.tmpdir(), 'corvella-storage-'));
    local = mkdtempSync(path.join(os.tmpdir(), 'corvella-local-'));
    mkdirSync(path.join(root, 'Storage', 'Inbox'), { recursive: true });
    standins = await startStandins({ storageRoot: root, log: () => {} });
    // The driver and the program it starts inherit this process's environment.
    for (const [name, value] of Object.entries(GERMAN)) {
      saved[name] = process.env[name];
      process.env[name] = value;
    }
    program = await startProgram();
    browser = program.browser;
    await startFresh(browser);
  });

  after(async () => {
    await leaveNoSession(browser);
    await program?.stop();
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    await standins?.close();
    rmSync(root, { recursive: true, force: true });
    rmSync(local, { recursive: true, force: true });
  });

  it('has the web engine report German and shows the login screen in German', async () => {
    const language = await browser.execute(() => navigator.language);
    assert.match(language, /^de\b/, `navigator.language is ${language}`);
    await waitFor(async () => (await bodyText(browser)).includes('Anmeldecode senden'), 'the German login');
    assert.ok(!(await bodyText(browser)).includes('Send login code'));
    await browser.saveScreenshot(path.join(artifactsDir, 'language-de-login.png'));
  });

  it('signs in, watches, and shows a new file with a German size', async () => {
    await browser.$('#email').setValue('demo@corvella.localhost');
    await browser.$('button[type="submit"]').click();
    await browser.$('#code').waitForExist({ timeout: 15000 });
    await browser.$('#code').setValue('123456');
    await browser.$('button[type="submit"]').click();
    await waitFor(async () => (await bodyText(browser)).includes('Überwachung starten'), 'the German setup screen');

    const node = await browser.$(`//li[@role='treeitem' and normalize-space()='Inbox']`);
    await node.waitForExist({ timeout: 15000 });
    await node.click();
    await browser.executeAsync((answer, done) => {
      window.__corvellaCore.invoke('dialog.presetAnswer', { answer }).then(done, done);
    }, local);
    await browser.$('button=Ordner wählen').click();
    await waitFor(async () => (await bodyText(browser)).includes(local), 'the local folder on screen');
    await browser.saveScreenshot(path.join(artifactsDir, 'language-de-setup.png'));

    await browser.$('button=Überwachung starten').click();
    await waitFor(async () => (await bodyText(browser)).includes('Heute heruntergeladene Dateien'), 'the German monitor');
    // Two heartbeats: a file there at the first look would be left alone, not downloaded.
    await sleep(11000);

    writeFileSync(path.join(root, 'Storage', 'Inbox', 'bericht.txt'), 'x'.repeat(1500));
    await waitFor(async () => (await bodyText(browser)).includes('Im Ordner anzeigen'), 'the file among the recent ones', 30000);
    const text = await bodyText(browser);
    assert.ok(text.includes('1,5 KB'), 'the size with a decimal comma');
    assert.ok(text.includes('Letzter Download:'), text);
    await browser.saveScreenshot(path.join(artifactsDir, 'language-de-monitor.png'));
  });
});
