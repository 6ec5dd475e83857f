import type { WindowSize } from '../platform';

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

export interface SizerDeps {
  isMaximized(): Promise<boolean>;
  unmaximize(): Promise<void>;
  innerSize(): Promise<WindowSize>;
  setSize(size: WindowSize): Promise<void>;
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
      if (MEASURED_IN_PLACE.has(screen)) {
        const needed = neededHeight(screen, deps.contentHeight());
        if (present.width !== width || present.height !== needed) {
          await deps.setSize({ width, height: needed });
        }
        return;
      }
      const measured = measuringHeight(screen, present.height);
      await deps.setSize({ width, height: measured });
      await deps.nextFrames();
      const needed = neededHeight(screen, deps.contentHeight());
      await deps.setSize(finalSize(screen, kind, measured, needed));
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
