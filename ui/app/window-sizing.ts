import type { ScreenArea, WindowPosition, WindowSize } from '../platform';

export type ScreenName = 'loading' | 'login' | 'setup' | 'monitor';

/**
 * Where the window was and how large its content was: the frame's top-left corner and the inner
 * size, in logical pixels. Kept across restarts.
 */
export interface WindowPlace {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Wide enough for the setup screen's two columns and the monitor's two columns. */
export const PREFERRED_SIZE: Readonly<WindowSize> = { width: 1020, height: 720 };
/** Below this a stored size is not taken as it is; a smaller work area still wins. */
export const LEAST_SIZE: Readonly<WindowSize> = { width: 360, height: 300 };
export const REMEMBER_DELAY_MS = 500;

// Larger than any screen: a stored value beyond it is damage, not a place.
const LARGEST_COORDINATE = 32767;

function isWhole(value: unknown, least: number): value is number {
  return (
    typeof value === 'number' &&
    Number.isInteger(value) &&
    value >= least &&
    value <= LARGEST_COORDINATE
  );
}

/** A stored place, or null when there is none or it is damaged. */
export function parsePlace(value: unknown): WindowPlace | null {
  if (typeof value !== 'object' || value === null) return null;
  const { x, y, width, height } = value as Record<string, unknown>;
  if (!isWhole(x, -LARGEST_COORDINATE) || !isWhole(y, -LARGEST_COORDINATE)) return null;
  if (!isWhole(width, 1) || !isWhole(height, 1)) return null;
  return { x, y, width, height };
}

/** What the window manager adds around the content. */
export function frameOf(inner: WindowSize, outer: WindowSize): WindowSize {
  return {
    width: Math.max(0, outer.width - inner.width),
    height: Math.max(0, outer.height - inner.height),
  };
}

function clamp(value: number, least: number, most: number): number {
  return Math.min(Math.max(value, least), most);
}

function side(wanted: number, least: number, room: number): number {
  return clamp(Math.round(wanted), Math.min(least, room), room);
}

/**
 * Where the window goes and how large it is. The size is the stored one or the preferred one,
 * cut to the work area less the frame, so that the footer stays on screen at any scale. A stored
 * place whose middle is still on this work area is kept (pulled in where it hangs over an edge);
 * otherwise, and the first time, the window is centred.
 */
export function placeWindow(
  area: ScreenArea,
  frame: WindowSize,
  stored: WindowPlace | null,
): WindowPlace {
  const room = {
    width: Math.max(1, area.width - frame.width),
    height: Math.max(1, area.height - frame.height),
  };
  const wanted = stored ?? PREFERRED_SIZE;
  const width = side(wanted.width, LEAST_SIZE.width, room.width);
  const height = side(wanted.height, LEAST_SIZE.height, room.height);
  const outer = { width: width + frame.width, height: height + frame.height };
  const right = area.x + area.width - outer.width;
  const bottom = area.y + area.height - outer.height;
  if (stored !== null) {
    const middleX = stored.x + (stored.width + frame.width) / 2;
    const middleY = stored.y + (stored.height + frame.height) / 2;
    const onArea =
      middleX >= area.x &&
      middleX < area.x + area.width &&
      middleY >= area.y &&
      middleY < area.y + area.height;
    if (onArea) {
      return {
        x: clamp(stored.x, area.x, right),
        y: clamp(stored.y, area.y, bottom),
        width,
        height,
      };
    }
  }
  return {
    x: area.x + Math.max(0, Math.floor((area.width - outer.width) / 2)),
    y: area.y + Math.max(0, Math.floor((area.height - outer.height) / 2)),
    width,
    height,
  };
}

/**
 * The core opens the window at its stored place, or centred where the window manager puts it:
 * when that is already where it belongs, it is not moved, so that nothing jumps at start. Without
 * a stored place any spot that keeps the whole frame on the work area will do.
 */
export function alreadyPlaced(
  area: ScreenArea,
  frame: WindowSize,
  at: WindowPosition,
  sameSize: boolean,
  stored: WindowPlace | null,
  place: WindowPlace,
): boolean {
  if (stored !== null) return sameSize && at.x === place.x && at.y === place.y;
  return (
    sameSize &&
    at.x >= area.x &&
    at.y >= area.y &&
    at.x + place.width + frame.width <= area.x + area.width &&
    at.y + place.height + frame.height <= area.y + area.height
  );
}

export interface SizerDeps {
  isMaximized(): Promise<boolean>;
  unmaximize(): Promise<void>;
  innerSize(): Promise<WindowSize>;
  outerSize(): Promise<WindowSize>;
  position(): Promise<WindowPosition>;
  workArea(): Promise<ScreenArea>;
  setSize(size: WindowSize): Promise<void>;
  move(position: WindowPosition): Promise<void>;
  loadPlace(): Promise<WindowPlace | null>;
  savePlace(place: WindowPlace): Promise<void>;
}

/**
 * Gives the main window one size for every screen, placed once at start: where it was last time
 * or centred. Later moves and resizes by the user are remembered. Every failure is ignored:
 * placing is cosmetic.
 */
export class WindowSizer {
  readonly #deps: SizerDeps;
  #placed: Promise<void> | undefined;
  #pending: ReturnType<typeof setTimeout> | undefined;

  constructor(deps: SizerDeps) {
    this.#deps = deps;
  }

  /** Places the window the first time it is called; later calls wait for that same placing. */
  place(): Promise<void> {
    this.#placed ??= this.#place();
    return this.#placed;
  }

  async #place(): Promise<void> {
    const deps = this.#deps;
    try {
      if (await deps.isMaximized()) await deps.unmaximize();
      const stored = await deps.loadPlace().catch(() => null);
      const [area, inner, outer, at] = await Promise.all([
        deps.workArea(),
        deps.innerSize(),
        deps.outerSize(),
        deps.position(),
      ]);
      const frame = frameOf(inner, outer);
      const place = placeWindow(area, frame, stored);
      const sameSize = inner.width === place.width && inner.height === place.height;
      if (!sameSize) await deps.setSize({ width: place.width, height: place.height });
      if (!alreadyPlaced(area, frame, at, sameSize, stored, place)) {
        await deps.move({ x: place.x, y: place.y });
      }
    } catch {
      // The window keeps whatever size and place it has.
    }
  }

  /** Debounced: after a move or resize settles, the window's place is stored. */
  remember(): void {
    if (this.#placed === undefined) return;
    if (this.#pending !== undefined) clearTimeout(this.#pending);
    this.#pending = setTimeout(() => {
      this.#pending = undefined;
      void this.#store();
    }, REMEMBER_DELAY_MS);
  }

  async #store(): Promise<void> {
    const deps = this.#deps;
    try {
      await this.#placed;
      // A maximised window says nothing about the size the user wants back.
      if (await deps.isMaximized()) return;
      const [size, position] = await Promise.all([deps.innerSize(), deps.position()]);
      await deps.savePlace({ ...position, ...size });
    } catch {
      // The place is remembered at the next move.
    }
  }

  /** The window is never left maximised. */
  async restoreIfMaximized(): Promise<void> {
    try {
      if (await this.#deps.isMaximized()) await this.#deps.unmaximize();
    } catch {
      // Nothing to restore then.
    }
  }

  cancel(): void {
    if (this.#pending !== undefined) clearTimeout(this.#pending);
    this.#pending = undefined;
  }
}
