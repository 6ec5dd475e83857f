// @vitest-environment node
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

const CONFIG_FILE = join(import.meta.dirname, 'vite.config.ts');

let work: string;
let saved: string | undefined;

beforeEach(async () => {
  work = await mkdtemp(join(tmpdir(), 'ui-build-'));
  saved = process.env.CORVELLA_BUILD_CONFIG;
});

afterEach(async () => {
  if (saved === undefined) delete process.env.CORVELLA_BUILD_CONFIG;
  else process.env.CORVELLA_BUILD_CONFIG = saved;
  await rm(work, { recursive: true, force: true });
});

async function buildInto(outDir: string): Promise<void> {
  await build({
    configFile: CONFIG_FILE,
    root: import.meta.dirname,
    logLevel: 'silent',
    build: { outDir, emptyOutDir: true },
  });
}

async function readAll(dir: string, ext: string): Promise<string> {
  const names = await readdir(dir, { recursive: true });
  const texts = await Promise.all(
    names.filter((n) => n.endsWith(ext)).map((n) => readFile(join(dir, n), 'utf8')),
  );
  return texts.join('\n');
}

describe('the page build', () => {
  it('bakes in the configuration file that CMake names, into a folder outside the project', async () => {
    const configPath = join(work, 'build-config.json');
    await writeFile(
      configPath,
      JSON.stringify({
        productName: 'Corvella Auto-Downloader',
        version: '0.1.6',
        identifier: 'com.corvella.autodownload',
        backendBase: 'https://www.service.test',
        serviceDomain: 'service.test',
        webSiteHost: 'www.service.test',
        memberstackPublicKey: '',
        memberstackApiOrigin: 'https://members.service.test',
        buildFlavor: 'release',
      }),
    );
    process.env.CORVELLA_BUILD_CONFIG = configPath;
    const out = join(work, 'dist');
    await buildInto(out);

    const script = await readAll(out, '.js');
    expect(script).toContain('https://members.service.test');
    expect(script).not.toContain('example.invalid');

    const files = await readdir(out, { recursive: true });
    expect(files).toEqual(
      expect.arrayContaining([
        'index.html',
        'signin-offline.html',
        'app-icon.png',
        'corvella-logo.png',
        'corvella-logo-dark.png',
      ]),
    );

    // Everything the page loads comes from its own origin.
    const html = await readFile(join(out, 'index.html'), 'utf8');
    expect(html).toContain('<title>Corvella Auto-Downloader</title>');
    expect(html).toMatch(/<link rel="icon"[^>]*href="\/app-icon.png"/);
    expect(html).toMatch(/<script type="module" crossorigin src="\/assets\/[^"]+\.js">/);
    expect(html).not.toMatch(/(src|href)="(https?:)?\/\//);
    expect(await readAll(out, '.css')).not.toMatch(/url\(\s*['"]?(https?:)?\/\//);
  });

  it('stops with the file and key named when the configuration is broken', async () => {
    const configPath = join(work, 'broken.json');
    await writeFile(configPath, JSON.stringify({ productName: 'x' }));
    process.env.CORVELLA_BUILD_CONFIG = configPath;
    await expect(buildInto(join(work, 'dist'))).rejects.toThrow(
      `${configPath}: "version" must be a string`,
    );
  });
});
