import type { ScreenArea, WindowSize } from '../platform';

export type ScreenName = 'loading' | 'login' | 'setup' | 'monitor';

export const SCREEN_SIZES: Readonly<Record<ScreenName, { width: number; leastHeight: number }>> = {
  loading: { width: 480, leastHeight: 540 },
  login: { width: 480, leastHeight: 540 },
  monitor: { width: 480, leastHeight: 600 },
  setup: { width: 1020, leastHeight: 520 },
};

/**
 * Screens whose layout does not depend on the window's height: they are measured as they are, so
 * the first screen draws at the size the window was made with instead of growing and shrinking.
 */
export const MEASURED_IN_PLACE: ReadonlySet<ScreenName> = new Set<ScreenName>(['loading', 'login']);

/** The window is this tall at least while the page is measured, so the content can spread out. */
export const MEASURE_FLOOR = 720;
export const RELAYOUT_DELAY_MS = 80;

/** The height at which the page is measured. */
export function measuringHeight(screen: ScreenName, presentHeight: number): number {
  return Math.max(presentHeight, SCREEN_SIZES[screen].leastHeight + 200, MEASURE_FLOOR);
}

/** The height the content needs, never less than the screen's least height. */
export function neededHeight(screen: ScreenName, contentHeight: number): number {
  return Math.max(Math.ceil(contentHeight) + 24, SCREEN_SIZES[screen].leastHeight);
}

/**
 * The final size. A re-layout of the same screen never shrinks the window below the measuring
 * height, so content that grows while the user works does not make the window jump back.
 */
export function finalSize(
  screen: ScreenName,
  kind: 'change' | 'relayout',
  measured: number,
  needed: number,
): WindowSize {
  const { width } = SCREEN_SIZES[screen];
  return { width, height: kind === 'change' ? needed : Math.max(measured, needed) };
}

/** The largest inner size that fits the work area, given the frame the window manager adds. */
export function innerBounds(area: ScreenArea, inner: WindowSize, outer: WindowSize): WindowSize {
  return {
    width: Math.max(1, area.width - Math.max(0, outer.width - inner.width)),
    height: Math.max(1, area.height - Math.max(0, outer.height - inner.height)),
  };
}

/** The size cut to the bounds, when they are known: the window never outgrows its monitor. */
export function fitSize(size: WindowSize, bounds: WindowSize | null): WindowSize {
  if (bounds === null) return size;
  return {
    width: Math.min(size.width, bounds.width),
    height: Math.min(size.height, bounds.height),
  };
}

export interface SizerDeps {
  isMaximized(): Promise<boolean>;
  unmaximize(): Promise<void>;
  innerSize(): Promise<WindowSize>;
  setSize(size: WindowSize): Promise<void>;
  /** The largest inner size that fits the monitor's work area. */
  bounds(): Promise<WindowSize>;
  /** Full height of the page's content, in CSS pixels. */
  contentHeight(): number;
  /** Resolves once the page has been laid out and drawn at the new size. */
  nextFrames(): Promise<void>;
}

/** Sizes the main window to the screen it shows. Every failure is ignored: sizing is cosmetic. */
export class WindowSizer {
  readonly #deps: SizerDeps;
  #pending: ReturnType<typeof setTimeout> | undefined;

  constructor(deps: SizerDeps) {
    this.#deps = deps;
  }

  async size(screen: ScreenName, kind: 'change' | 'relayout'): Promise<void> {
    const deps = this.#deps;
    try {
      if (await deps.isMaximized()) await deps.unmaximize();
      const { width } = SCREEN_SIZES[screen];
      const present = await deps.innerSize();
      // Without a work area the window is sized as if the monitor had no end.
      const bounds = await deps.bounds().catch(() => null);
      if (MEASURED_IN_PLACE.has(screen)) {
        const needed = fitSize(
          { width, height: neededHeight(screen, deps.contentHeight()) },
          bounds,
        );
        if (present.width !== needed.width || present.height !== needed.height) {
          await deps.setSize(needed);
        }
        return;
      }
      const measured = fitSize({ width, height: measuringHeight(screen, present.height) }, bounds);
      await deps.setSize(measured);
      await deps.nextFrames();
      const needed = neededHeight(screen, deps.contentHeight());
      await deps.setSize(fitSize(finalSize(screen, kind, measured.height, needed), bounds));
    } catch {
      // The window keeps whatever size it has.
    }
  }

  /** Debounced: each request replaces a pending one. */
  requestRelayout(screen: ScreenName): void {
    this.cancel();
    this.#pending = setTimeout(() => {
      this.#pending = undefined;
      void this.size(screen, 'relayout');
    }, RELAYOUT_DELAY_MS);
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
