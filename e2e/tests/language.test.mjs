// SPDX-License-Identifier: MIT
// Under a German desktop the page speaks German and writes numbers with a decimal comma: the web
// engine takes the language from the program's locale, which the program got from the session.
// The tray menu, which the core writes, speaks German too.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import { readTrayMenu } from '../lib/desktop.mjs';
import { bodyText, waitFor } from '../lib/flows.mjs';
import { artifactsDir } from '../lib/program.mjs';
import { signedInProgram } from '../lib/session.mjs';

const GERMAN = { LANG: 'de_DE.UTF-8', LANGUAGE: 'de_DE:de' };

describe('under a German desktop', () => {
  const saved = {};
  // Signed in here by hand: the German screens are what is under test.
  const app = signedInProgram({
    signIn: false,
    tray: true,
    beforeStart: () => {
      // The driver and the program it starts inherit this process's environment.
      for (const [name, value] of Object.entries(GERMAN)) {
        saved[name] = process.env[name];
        process.env[name] = value;
      }
    },
  });

  const trayLabels = async () => (await readTrayMenu(app.trayOwner)).map((entry) => entry.label);

  after(() => {
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
  });

  it('has the web engine report German and shows the login screen in German', async () => {
    const language = await app.browser.execute(() => navigator.language);
    assert.match(language, /^de\b/, `navigator.language is ${language}`);
    await waitFor(async () => (await bodyText(app.browser)).includes('Anmeldecode senden'), 'the German login');
    assert.ok(!(await bodyText(app.browser)).includes('Send login code'));
    // German comes in a file of its own; without it the page would have begun in English.
    const lang = await app.browser.execute(() => document.documentElement.lang);
    assert.equal(lang, 'de', 'the German texts were loaded');
    await app.browser.saveScreenshot(path.join(artifactsDir, 'language-de-login.png'));
    await waitFor(async () => (await trayLabels()).includes('Downloader: Nicht angemeldet'), 'the German tray');
    const labels = await trayLabels();
    assert.ok(labels.includes('0 Dateien in dieser Sitzung heruntergeladen'), labels.join(' | '));
    assert.ok(labels.includes('Beenden'), labels.join(' | '));
  });

  it('signs in, watches, and shows a new file with a German size', async () => {
    await app.browser.$('#email').setValue('demo@corvella.localhost');
    await app.browser.$('button[type="submit"]').click();
    await app.browser.$('#code').waitForExist({ timeout: 15000 });
    await app.browser.$('#code').setValue('123456');
    await app.browser.$('button[type="submit"]').click();
    await waitFor(async () => (await bodyText(app.browser)).includes('Überwachung starten'), 'the German setup screen');

    const node = await app.browser.$(`//li[@role='treeitem' and normalize-space()='Inbox']`);
    await node.waitForExist({ timeout: 15000 });
    await node.click();
    await app.browser.executeAsync((answer, done) => {
      window.__corvellaCore.invoke('dialog.presetAnswer', { answer }).then(done, done);
    }, app.local);
    await app.browser.$('button=Ordner wählen').click();
    await waitFor(async () => (await bodyText(app.browser)).includes(app.local), 'the local folder on screen');
    await app.browser.saveScreenshot(path.join(artifactsDir, 'language-de-setup.png'));

    await app.browser.$('button=Überwachung starten').click();
    await waitFor(async () => (await bodyText(app.browser)).includes('Heute heruntergeladene Dateien'), 'the German monitor');
    await waitFor(async () => (await trayLabels()).includes('Downloader: Aktiv'), 'the tray to say it is watching');
    assert.ok((await trayLabels()).includes('Überwachung beenden'));
    // A file there at the first look would be left alone, not downloaded: two listings first.
    await app.listings(2);

    app.drop('bericht.txt', 'x'.repeat(1500));
    await waitFor(async () => (await bodyText(app.browser)).includes('Im Ordner anzeigen'), 'the file among the recent ones', 30000);
    const text = await bodyText(app.browser);
    assert.ok(text.includes('1,5 KB'), 'the size with a decimal comma');
    assert.ok(text.includes('Letzter Download:'), text);
    await app.browser.saveScreenshot(path.join(artifactsDir, 'language-de-monitor.png'));
  });

  it('shows the page for a sign-in provider out of reach in German', async () => {
    // The sign-in window shows this page of ours; it loads the same way in the main window.
    await app.browser.url('corvella://app/signin-offline.html?retry=https%3A%2F%2Fprovider.example%2F');
    await waitFor(
      async () => (await bodyText(app.browser)).includes('Der Anmeldedienst ist nicht erreichbar'),
      'the German offline page',
    );
    assert.equal(await app.browser.getTitle(), 'Anmeldung konnte nicht geladen werden');
    assert.ok((await bodyText(app.browser)).includes('Erneut versuchen'));
  });
});
