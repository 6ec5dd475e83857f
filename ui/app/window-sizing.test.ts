import { afterEach, describe, expect, it, vi } from 'vitest';
import type { WindowSize } from '../platform';
import {
  finalSize,
  fitSize,
  innerBounds,
  measuringHeight,
  neededHeight,
  RELAYOUT_DELAY_MS,
  WindowSizer,
  type ScreenName,
  type SizerDeps,
} from './window-sizing';

describe('window heights', () => {
  it.each<[ScreenName, number, number]>([
    ['login', 300, 740], // least height 540 + 200
    ['login', 900, 900], // a taller window is measured as it is
    ['setup', 500, 720], // 520 + 200 is below the floor of 720
    ['monitor', 0, 800],
  ])('%s measured from a window %i high uses %i', (screen, present, expected) => {
    expect(measuringHeight(screen, present)).toBe(expected);
  });

  it.each<[ScreenName, number, number]>([
    ['login', 100, 540], // never below the least height
    ['login', 600.2, 625], // rounded up, plus 24
    ['monitor', 570, 600],
    ['setup', 880, 904],
  ])('%s with content %d needs %i', (screen, content, expected) => {
    expect(neededHeight(screen, content)).toBe(expected);
  });

  it.each([
    ['a change of screen takes the needed height', 'change', 740, 600, 600],
    ['a re-layout never shrinks below the measured height', 'relayout', 740, 600, 740],
    ['a re-layout grows to the needed height', 'relayout', 740, 900, 900],
  ] as const)('%s', (_case, kind, measured, needed, height) => {
    expect(finalSize('monitor', kind, measured, needed)).toEqual({ width: 480, height });
  });
});

describe('fitting the monitor', () => {
  it('leaves room for the frame the window manager adds', () => {
    const area = { x: 0, y: 27, width: 1366, height: 741 };
    expect(innerBounds(area, { width: 480, height: 600 }, { width: 482, height: 637 })).toEqual({
      width: 1364,
      height: 704,
    });
  });

  it.each<[string, WindowSize, WindowSize | null, WindowSize]>([
    [
      'a size that fits stays',
      { width: 480, height: 600 },
      { width: 1364, height: 704 },
      { width: 480, height: 600 },
    ],
    [
      'a tall one is cut',
      { width: 480, height: 2400 },
      { width: 1364, height: 704 },
      { width: 480, height: 704 },
    ],
    [
      'a wide one on a narrow screen is cut',
      { width: 1020, height: 600 },
      { width: 800, height: 560 },
      { width: 800, height: 560 },
    ],
    [
      'without bounds nothing is cut',
      { width: 480, height: 2400 },
      null,
      { width: 480, height: 2400 },
    ],
  ])('%s', (_case, size, bounds, fitted) => {
    expect(fitSize(size, bounds)).toEqual(fitted);
  });
});

class FakeWindowOps implements SizerDeps {
  size: WindowSize = { width: 800, height: 300 };
  limit: WindowSize | Error = { width: 1920, height: 1050 };
  maximized = false;
  content = 400;
  sets: WindowSize[] = [];
  failing = false;

  isMaximized = () => Promise.resolve(this.maximized);
  unmaximize = () => {
    this.maximized = false;
    return Promise.resolve();
  };
  innerSize = () => Promise.resolve(this.size);
  setSize = (size: WindowSize) => {
    if (this.failing) return Promise.reject(new Error('no window'));
    this.sets.push(size);
    this.size = size;
    return Promise.resolve();
  };
  bounds = () =>
    this.limit instanceof Error ? Promise.reject(this.limit) : Promise.resolve(this.limit);
  contentHeight = () => this.content;
  nextFrames = () => Promise.resolve();
}

afterEach(() => {
  vi.useRealTimers();
});

describe('WindowSizer', () => {
  it('restores a maximised window, measures at a tall size, then sets the needed size', async () => {
    const ops = new FakeWindowOps();
    ops.maximized = true;
    ops.content = 1000;
    await new WindowSizer(ops).size('setup', 'change');
    expect(ops.maximized).toBe(false);
    expect(ops.sets).toEqual([
      { width: 1020, height: 720 },
      { width: 1020, height: 1024 },
    ]);
  });

  it.each([
    ['at its size already: left alone', { width: 480, height: 540 }, 300, []],
    [
      'too short for its content: one step',
      { width: 480, height: 540 },
      600,
      [{ width: 480, height: 624 }],
    ],
    [
      'too wide: one step to its size',
      { width: 1020, height: 720 },
      300,
      [{ width: 480, height: 540 }],
    ],
  ] as const)('sizes the login screen in place, %s', async (_case, present, content, sets) => {
    const ops = new FakeWindowOps();
    ops.size = present;
    ops.content = content;
    await new WindowSizer(ops).size('login', 'change');
    expect(ops.sets).toEqual(sets);
  });

  it('runs only the last of several re-layout requests, 80 ms after it', async () => {
    vi.useFakeTimers();
    const ops = new FakeWindowOps();
    const sizer = new WindowSizer(ops);
    sizer.requestRelayout('setup');
    await vi.advanceTimersByTimeAsync(RELAYOUT_DELAY_MS - 1);
    sizer.requestRelayout('monitor');
    await vi.advanceTimersByTimeAsync(RELAYOUT_DELAY_MS - 1);
    expect(ops.sets).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(ops.sets.map((size) => size.width)).toEqual([480, 480]);
    expect(ops.size.height).toBe(800); // the measured height; the window never shrinks on a re-layout
  });

  it('keeps a tall failure list on a short work area within the monitor', async () => {
    const ops = new FakeWindowOps();
    ops.limit = { width: 1364, height: 560 };
    ops.content = 3000;
    await new WindowSizer(ops).size('monitor', 'change');
    expect(ops.sets).toEqual([
      { width: 480, height: 560 },
      { width: 480, height: 560 },
    ]);
    await new WindowSizer(ops).size('monitor', 'relayout');
    expect(ops.size).toEqual({ width: 480, height: 560 });
  });

  it('sizes as before when the work area cannot be had', async () => {
    const ops = new FakeWindowOps();
    ops.limit = new Error('no window labelled main');
    ops.content = 3000;
    await new WindowSizer(ops).size('monitor', 'change');
    expect(ops.size).toEqual({ width: 480, height: 3024 });
  });

  it('ignores a window that refuses to change size', async () => {
    const ops = new FakeWindowOps();
    ops.failing = true;
    await expect(new WindowSizer(ops).size('login', 'change')).resolves.toBeUndefined();
  });
});
