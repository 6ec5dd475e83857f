import { pageTranslator } from '../i18n';
import { sendNotification, startAtLogin } from '../platform';

/** What the setup screen's "Start when I log in" box reads and sets. */
export interface StartAtLoginControl {
  read(): Promise<boolean>;
  set(enabled: boolean): Promise<boolean>;
}

export interface DesktopOptions {
  /** Where the user's choice is remembered; the login start itself lives with the core. */
  storage?: Pick<Storage, 'getItem' | 'setItem'>;
  startAtLogin?: (enabled?: boolean) => Promise<boolean>;
  notify?: (title: string, body?: string) => Promise<void>;
  log?: (...parts: unknown[]) => void;
}

const CHOSEN_KEY = 'corvella.startAtLogin.chosen';
export const CLOSE_NOTICE_TITLE = 'Corvella keeps watching from the tray';
export const CLOSE_NOTICE_BODY = 'Open the window again from the tray icon.';

/**
 * The page's side of living on the desktop: the login start, and the one notice that closing the
 * window leaves the program watching in the tray.
 *
 * The login start is on by default. The default is applied the first time the box is read, so the
 * box shows it ticked from the start and the entry exists while it says so; after that only the
 * user changes it.
 */
export function createDesktop({
  storage = localStorage,
  startAtLogin: call = startAtLogin,
  notify = sendNotification,
  log = console.error,
}: DesktopOptions = {}) {
  let closeNoticeShown = false;
  const startAtLoginControl: StartAtLoginControl = {
    read: async () => {
      if (storage.getItem(CHOSEN_KEY) !== null) return call();
      const enabled = await call(true);
      storage.setItem(CHOSEN_KEY, 'default');
      return enabled;
    },
    set: (enabled) => {
      storage.setItem(CHOSEN_KEY, 'yes');
      return call(enabled);
    },
  };
  return {
    startAtLogin: startAtLoginControl,
    /** The main window was closed and hidden; said once per run. */
    async windowHidden(): Promise<void> {
      if (closeNoticeShown) return;
      closeNoticeShown = true;
      try {
        const tr = pageTranslator();
        await notify(tr.shown(CLOSE_NOTICE_TITLE), tr.shown(CLOSE_NOTICE_BODY));
      } catch (error) {
        log('[desktop] cannot show the close notice:', error);
      }
    },
  };
}

export type Desktop = ReturnType<typeof createDesktop>;
