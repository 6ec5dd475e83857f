// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const css = readFileSync(join(import.meta.dirname, 'styles.css'), 'utf8');

type Palette = Map<string, string>;

function colours(block: string): Palette {
  return new Map(
    [...block.matchAll(/--([\w-]+):\s*(#[0-9a-f]{6})\s*;/gi)].map(([, name, value]) => [
      name,
      value.toLowerCase(),
    ]),
  );
}

/** The text between the brace that opens at `from` and the brace that closes it. */
function block(from: number): string {
  const open = css.indexOf('{', from);
  let depth = 0;
  for (let at = open; at < css.length; at += 1) {
    if (css[at] === '{') depth += 1;
    else if (css[at] === '}' && --depth === 0) return css.slice(open + 1, at);
  }
  throw new Error('unbalanced braces in styles.css');
}

const darkQuery = css.indexOf('@media (prefers-color-scheme: dark)');
const light = colours(block(css.indexOf(':root')));
// The dark palette redefines colours; a name it leaves out keeps its light value.
const dark = new Map([...light, ...colours(block(darkQuery))]);

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((at) => {
    const channel = parseInt(hex.slice(at, at + 2), 16) / 255;
    return channel <= 0.03928 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The WCAG contrast ratio of two colours. */
function contrast(a: string, b: string): number {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (high + 0.05) / (low + 0.05);
}

function colour(palette: Palette, name: string): string {
  const found = palette.get(name);
  if (found === undefined) throw new Error(`--${name} is not a six-digit colour`);
  return found;
}

describe('contrast ratio', () => {
  it.each([
    ['#000000', '#ffffff', 21],
    ['#767676', '#ffffff', 4.54],
    ['#2d62ff', '#2d62ff', 1],
  ])('of %s on %s is %d', (a, b, ratio) => {
    expect(contrast(a, b)).toBeCloseTo(ratio, 2);
  });
});

describe('the palettes', () => {
  it('follow the desktop rather than pinning one scheme', () => {
    expect(darkQuery).toBeGreaterThan(0);
    expect(css).toMatch(/color-scheme:\s*light dark/);
    expect(css).not.toMatch(/color-scheme:\s*light\s*;/);
  });

  it('name the same colours, and no rule outside them draws a fixed colour', () => {
    expect([...colours(block(darkQuery)).keys()].sort()).toEqual([...light.keys()].sort());
    const rules = css.replace(block(css.indexOf(':root')), '').replace(block(darkQuery), '');
    expect(rules.match(/#[0-9a-f]{3,8}\b/gi) ?? []).toEqual([]);
  });
});

describe.each([
  ['light', light],
  ['dark', dark],
])('the %s palette', (_name, palette) => {
  // Every pair of text colour and the background it is drawn on.
  it.each([
    ['text', 'bg'],
    ['text', 'surface'],
    ['text', 'hover'],
    ['text', 'light-blue'],
    ['muted', 'bg'],
    ['muted', 'surface'],
    ['muted', 'hover'],
    ['muted', 'success-bg'],
    ['muted', 'error-bg'],
    ['muted', 'note-bg'],
    ['dark-blue', 'surface'],
    ['dark-blue', 'light-blue'],
    ['dark-blue', 'light-blue-hover'],
    ['accent', 'bg'],
    ['accent', 'surface'],
    ['on-brand', 'brand'],
    ['on-brand', 'brand-hover'],
    ['on-danger', 'danger'],
    ['danger-text', 'bg'],
    ['danger-text', 'surface'],
    ['error-text', 'error-bg'],
    ['error-bg', 'error-text'],
    ['success-text', 'success-bg'],
    ['note-text', 'note-bg'],
  ])('text %s on %s is at least 4.5:1', (text, background) => {
    expect(contrast(colour(palette, text), colour(palette, background))).toBeGreaterThanOrEqual(
      4.5,
    );
  });

  // Edges of inputs, buttons and the folder tree, focus rings, icons and the progress bar's fill,
  // each against what it sits on.
  it.each([
    ['control-border', 'bg'],
    ['control-border', 'surface'],
    ['control-border', 'hover'],
    ['brand', 'bg'],
    ['brand', 'surface'],
    ['danger', 'surface'],
    ['accent', 'bg'],
    ['accent', 'surface'],
    ['accent', 'hover'],
    ['accent', 'light-blue'],
    ['accent', 'light-blue-hover'],
    ['muted', 'light-blue'],
  ])('%s against %s is at least 3:1', (part, background) => {
    expect(contrast(colour(palette, part), colour(palette, background))).toBeGreaterThanOrEqual(3);
  });
});
