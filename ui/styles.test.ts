// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const css = readFileSync(join(import.meta.dirname, 'styles.css'), 'utf8');

function variable(name: string): string {
  const found = new RegExp(`--${name}:\\s*(#[0-9a-f]{6})`, 'i').exec(css);
  if (found?.[1] === undefined) throw new Error(`--${name} is not a six-digit colour`);
  return found[1];
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((at) => {
    const channel = parseInt(hex.slice(at, at + 2), 16) / 255;
    return channel <= 0.03928 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The WCAG contrast ratio of two colours. */
function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

const colour = (token: string) => (token.startsWith('#') ? token : variable(token));

describe('text contrast', () => {
  it.each([
    ['#000000', '#ffffff', 21],
    ['#767676', '#ffffff', 4.54],
    ['#2d62ff', '#2d62ff', 1],
  ])('of %s on %s is %d', (a, b, ratio) => {
    expect(contrast(a, b)).toBeCloseTo(ratio, 2);
  });

  // Every pair of text colour and background that the page uses for text.
  it.each([
    ['text', '#ffffff'],
    ['muted', '#ffffff'],
    ['muted', 'hover'],
    ['muted', 'success-bg'],
    ['muted', 'error-bg'],
    ['dark-blue', '#ffffff'],
    ['dark-blue', 'light-blue'],
    ['dark-blue', 'light-blue-hover'],
    ['brand', '#ffffff'],
    ['#fafafa', 'brand'],
    ['#fafafa', 'brand-hover'],
    ['#ffffff', 'danger'],
    ['danger', '#ffffff'],
    ['error-text', 'error-bg'],
    ['success-text', 'success-bg'],
    ['#ffffff', 'error-text'],
  ])('%s on %s is at least 4.5:1', (text, background) => {
    expect(contrast(colour(text), colour(background))).toBeGreaterThanOrEqual(4.5);
  });
});
