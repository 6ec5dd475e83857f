import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ScreenArea, WindowPosition, WindowSize } from '../platform';
import {
  frameOf,
  parsePlace,
  placeWindow,
  REMEMBER_DELAY_MS,
  WindowSizer,
  type SizerDeps,
  type WindowPlace,
} from './window-sizing';

const NO_FRAME = { width: 0, height: 0 };
// A window manager's title bar and borders.
const FRAME = { width: 2, height: 37 };

describe('placeWindow', () => {
  // The work areas of small and common screens at scale 1 and 2 (logical pixels), some with a
  // top panel.
  const SMALL_2X: ScreenArea = { x: 0, y: 0, width: 512, height: 300 };
  const LAPTOP_2X: ScreenArea = { x: 0, y: 0, width: 683, height: 384 };
  const SMALL: ScreenArea = { x: 0, y: 27, width: 1024, height: 573 };
  const LAPTOP: ScreenArea = { x: 0, y: 27, width: 1366, height: 741 };
  const FULL_HD: ScreenArea = { x: 0, y: 0, width: 1920, height: 1050 };
  const RIGHT_MONITOR: ScreenArea = { x: 1920, y: 0, width: 1920, height: 1080 };

  it.each<[string, ScreenArea, WindowSize, WindowPlace]>([
    [
      'a large screen: the preferred size, centred',
      FULL_HD,
      NO_FRAME,
      { x: 450, y: 165, width: 1020, height: 720 },
    ],
    [
      'a laptop with a panel: centred below the panel',
      LAPTOP,
      FRAME,
      { x: 172, y: 27, width: 1020, height: 704 },
    ],
    [
      'a small screen: as tall as the work area',
      SMALL,
      FRAME,
      { x: 1, y: 27, width: 1020, height: 536 },
    ],
    [
      'a small screen at scale 2: the whole work area',
      SMALL_2X,
      NO_FRAME,
      { x: 0, y: 0, width: 512, height: 300 },
    ],
    ['a laptop at scale 2, framed', LAPTOP_2X, FRAME, { x: 0, y: 0, width: 681, height: 347 }],
    [
      'a second monitor: centred on it',
      RIGHT_MONITOR,
      NO_FRAME,
      { x: 2370, y: 180, width: 1020, height: 720 },
    ],
  ])('first start on %s', (_case, area, frame, expected) => {
    const place = placeWindow(area, frame, null);
    expect(place).toEqual(expected);
    // The footer is in reach: the whole frame lies on the work area.
    expect(place.x + place.width + frame.width).toBeLessThanOrEqual(area.x + area.width);
    expect(place.y + place.height + frame.height).toBeLessThanOrEqual(area.y + area.height);
  });

  it.each<[string, ScreenArea, WindowPlace, WindowPlace]>([
    [
      'a place that fits is kept as it was',
      FULL_HD,
      { x: 100, y: 80, width: 800, height: 600 },
      { x: 100, y: 80, width: 800, height: 600 },
    ],
    [
      'a place on the second monitor is kept there',
      RIGHT_MONITOR,
      { x: 2000, y: 50, width: 900, height: 700 },
      { x: 2000, y: 50, width: 900, height: 700 },
    ],
    [
      'a large window from a large screen shrinks to a small one and stays on it',
      SMALL_2X,
      { x: 300, y: 100, width: 1020, height: 720 },
      { x: 0, y: 0, width: 512, height: 300 },
    ],
    [
      'a window hanging over the right edge is pulled in',
      LAPTOP,
      { x: 900, y: 400, width: 800, height: 600 },
      { x: 566, y: 168, width: 800, height: 600 },
    ],
    [
      'a place left on a monitor that is gone is given up for the middle',
      LAPTOP,
      { x: 2400, y: 100, width: 800, height: 600 },
      { x: 283, y: 97, width: 800, height: 600 },
    ],
    [
      'a tiny stored size grows to the least size',
      FULL_HD,
      { x: 100, y: 100, width: 40, height: 20 },
      { x: 100, y: 100, width: 360, height: 300 },
    ],
  ])('%s', (_case, area, stored, expected) => {
    expect(placeWindow(area, NO_FRAME, stored)).toEqual(expected);
  });
});

describe('stored places', () => {
  it.each<[string, unknown, WindowPlace | null]>([
    [
      'a whole place',
      { x: -1366, y: 24, width: 900, height: 700 },
      { x: -1366, y: 24, width: 900, height: 700 },
    ],
    ['nothing stored', null, null],
    ['a size of zero', { x: 0, y: 0, width: 0, height: 700 }, null],
    ['a fraction', { x: 0.5, y: 0, width: 900, height: 700 }, null],
    ['a text', { x: '0', y: 0, width: 900, height: 700 }, null],
    ['a side beyond any screen', { x: 0, y: 0, width: 900, height: 1e9 }, null],
    ['a missing key', { x: 0, y: 0, width: 900 }, null],
    ['a list', [0, 0, 900, 700], null],
  ])('%s', (_case, stored, expected) => {
    expect(parsePlace(stored)).toEqual(expected);
  });

  it('measures the frame, and no frame where the outer size is the smaller', () => {
    expect(frameOf({ width: 800, height: 600 }, { width: 802, height: 637 })).toEqual(FRAME);
    expect(frameOf({ width: 800, height: 600 }, { width: 800, height: 590 })).toEqual(NO_FRAME);
  });
});

class FakeWindowOps implements SizerDeps {
  inner: WindowSize = { width: 480, height: 540 };
  at: WindowPosition = { x: 0, y: 0 };
  area: ScreenArea = { x: 0, y: 0, width: 1920, height: 1050 };
  maximized = false;
  stored: WindowPlace | null = null;
  saved: WindowPlace[] = [];
  failing = false;

  isMaximized = () => Promise.resolve(this.maximized);
  unmaximize = () => {
    this.maximized = false;
    return Promise.resolve();
  };
  innerSize = () => Promise.resolve(this.inner);
  outerSize = () => Promise.resolve(this.inner);
  position = () => Promise.resolve(this.at);
  workArea = () =>
    this.failing
      ? Promise.reject(new Error('no window labelled main'))
      : Promise.resolve(this.area);
  setSize = (size: WindowSize) => {
    this.inner = size;
    return Promise.resolve();
  };
  move = (position: WindowPosition) => {
    this.at = position;
    return Promise.resolve();
  };
  loadPlace = () => Promise.resolve(this.stored);
  savePlace = (place: WindowPlace) => {
    this.saved.push(place);
    return Promise.resolve();
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('WindowSizer', () => {
  it('places once: later screens keep the size and place the user gave the window', async () => {
    const ops = new FakeWindowOps();
    ops.maximized = true;
    const sizer = new WindowSizer(ops);
    await sizer.place();
    expect(ops.maximized).toBe(false);
    expect({ ...ops.at, ...ops.inner }).toEqual({ x: 450, y: 165, width: 1020, height: 720 });
    ops.inner = { width: 700, height: 500 };
    ops.at = { x: 10, y: 10 };
    await sizer.place();
    expect({ ...ops.at, ...ops.inner }).toEqual({ x: 10, y: 10, width: 700, height: 500 });
  });

  it('puts the window back where it was at the last run', async () => {
    const ops = new FakeWindowOps();
    ops.stored = { x: 30, y: 40, width: 900, height: 650 };
    await new WindowSizer(ops).place();
    expect({ ...ops.at, ...ops.inner }).toEqual(ops.stored);
  });

  it('stores the place once moves and resizes settle, but not a maximised window', async () => {
    vi.useFakeTimers();
    const ops = new FakeWindowOps();
    const sizer = new WindowSizer(ops);
    sizer.remember(); // before placing: the placing's own events are no choice of the user
    await sizer.place();
    ops.at = { x: 200, y: 100 };
    sizer.remember();
    await vi.advanceTimersByTimeAsync(REMEMBER_DELAY_MS - 1);
    ops.inner = { width: 800, height: 600 };
    sizer.remember();
    await vi.advanceTimersByTimeAsync(REMEMBER_DELAY_MS - 1);
    expect(ops.saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(ops.saved).toEqual([{ x: 200, y: 100, width: 800, height: 600 }]);

    ops.maximized = true;
    sizer.remember();
    await vi.advanceTimersByTimeAsync(REMEMBER_DELAY_MS);
    expect(ops.saved).toHaveLength(1);
  });

  it('moves nothing when the core opened the window where it belongs', async () => {
    const cases: {
      name: string;
      stored: WindowPlace | null;
      inner: WindowSize;
      at: WindowPosition;
      moved: boolean;
    }[] = [
      {
        name: 'centred by the desktop',
        stored: null,
        inner: { width: 1020, height: 720 },
        at: { x: 440, y: 150 },
        moved: false,
      },
      {
        name: 'off the work area',
        stored: null,
        inner: { width: 1020, height: 720 },
        at: { x: 1500, y: 150 },
        moved: true,
      },
      {
        name: 'another size',
        stored: null,
        inner: { width: 480, height: 540 },
        at: { x: 440, y: 150 },
        moved: true,
      },
      {
        name: 'at the stored place',
        stored: { x: 30, y: 40, width: 900, height: 650 },
        inner: { width: 900, height: 650 },
        at: { x: 30, y: 40 },
        moved: false,
      },
      {
        name: 'not at the stored place',
        stored: { x: 30, y: 40, width: 900, height: 650 },
        inner: { width: 900, height: 650 },
        at: { x: 60, y: 40 },
        moved: true,
      },
    ];
    for (const { name, stored, inner, at, moved } of cases) {
      const ops = new FakeWindowOps();
      ops.stored = stored;
      ops.inner = inner;
      ops.at = at;
      const move = vi.spyOn(ops, 'move');
      const setSize = vi.spyOn(ops, 'setSize');
      await new WindowSizer(ops).place();
      expect(move.mock.calls.length > 0, name).toBe(moved);
      expect(setSize.mock.calls.length > 0, name).toBe(name === 'another size');
    }
  });

  it('leaves the window as it is when the core cannot tell the work area', async () => {
    const ops = new FakeWindowOps();
    ops.failing = true;
    await expect(new WindowSizer(ops).place()).resolves.toBeUndefined();
    expect(ops.inner).toEqual({ width: 480, height: 540 });
  });
});
