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
 * The page's side of living on the desktop: the login start, on by default once the user first
 * starts watching (unless they chose already), and the one notice that closing the window leaves
 * the program watching in the tray.
 */
export function createDesktop({
  storage = localStorage,
  startAtLogin: call = startAtLogin,
  notify = sendNotification,
  log = console.error,
}: DesktopOptions = {}) {
  let closeNoticeShown = false;
  const startAtLoginControl: StartAtLoginControl = {
    read: () => call(),
    set: (enabled) => {
      storage.setItem(CHOSEN_KEY, 'yes');
      return call(enabled);
    },
  };
  return {
    startAtLogin: startAtLoginControl,
    /** The user started watching. */
    async watchingStarted(): Promise<void> {
      if (storage.getItem(CHOSEN_KEY) !== null) return;
      try {
        await startAtLoginControl.set(true);
      } catch (error) {
        log('[desktop] cannot turn on the start at login:', error);
      }
    },
    /** The main window was closed and hidden; said once per run. */
    async windowHidden(): Promise<void> {
      if (closeNoticeShown) return;
      closeNoticeShown = true;
      try {
        await notify(CLOSE_NOTICE_TITLE, CLOSE_NOTICE_BODY);
      } catch (error) {
        log('[desktop] cannot show the close notice:', error);
      }
    },
  };
}

export type Desktop = ReturnType<typeof createDesktop>;
