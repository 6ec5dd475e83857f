// SPDX-License-Identifier: MIT
// The login screen as the program draws it, taken from the running program, without scripts: the
// same markup, styles, fonts and logo, padded to the bytes of the page's HTML, script and style.
// WebKitGTK's own MiniBrowser shows it as the engine's floor. Import it after
// e2e/lib/program.mjs has read CORVELLA_BINARY.
import { cpSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export const miniBrowser =
  process.env.CORVELLA_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

/** Bytes the page loads before it can draw: its HTML, scripts and style sheets. */
function pageBytes(dist) {
  let bytes = statSync(path.join(dist, 'index.html')).size;
  for (const name of readdirSync(path.join(dist, 'assets'))) {
    if (/\.(js|css)$/.test(name)) bytes += statSync(path.join(dist, 'assets', name)).size;
  }
  return bytes;
}

/** Writes the static copy into `dir`, with `buildDir`'s built page beside it for its assets. */
export async function staticLoginPage(dir, buildDir) {
  const { startProgram, waitForPageReady } = await import('../../e2e/lib/program.mjs');
  const { browser, stop } = await startProgram();
  let snapshot;
  try {
    await waitForPageReady(browser);
    snapshot = await browser.execute(() => ({
      body: document.body.outerHTML,
      css: [...document.styleSheets]
        .flatMap((sheet) => [...sheet.cssRules].map((rule) => rule.cssText))
        .join('\n'),
    }));
  } finally {
    await stop();
  }
  const dist = path.join(buildDir, 'ui-dist');
  cpSync(dist, dir, { recursive: true });
  const relative = (text) => text.replaceAll('url("/', 'url("').replaceAll('src="/', 'src="');
  let html =
    '<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>static</title>' +
    `<style>${relative(snapshot.css)}</style></head>${relative(snapshot.body)}</html>`;
  const want = pageBytes(dist);
  if (html.length < want) html += `<!--${'x'.repeat(want - html.length - 7)}-->`;
  const file = path.join(dir, 'static-login.html');
  writeFileSync(file, html);
  return { file, bytes: html.length, want };
}
