// What the web engine keeps for the page after a sign-out: nothing of the member, on disk or in
// memory, and the page's own choices about this computer.

import { appWindow, isCorePresent } from '../platform';

/** The page's own keys start so; the membership client's never do. */
const OWN_KEY_PREFIX = 'corvella.';

export interface ForgetPageDataOptions {
  storage?: Storage;
  clear?: () => Promise<void>;
  log?: (...parts: unknown[]) => void;
}

function ownEntries(storage: Storage): [string, string][] {
  const entries: [string, string][] = [];
  try {
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index);
      if (key === null || !key.startsWith(OWN_KEY_PREFIX)) continue;
      const value = storage.getItem(key);
      if (value !== null) entries.push([key, value]);
    }
  } catch {
    // Storage that cannot be read has nothing to keep.
  }
  return entries;
}

/**
 * Has the engine forget the page's storage, cookies and caches, whose files would otherwise keep a
 * removed token until the program ends, and writes the page's own keys back; never fails, since a
 * sign-out must go on whatever the engine answers.
 */
export async function forgetPageData({
  storage = localStorage,
  clear = () => appWindow.clearSiteData(),
  log = console.error,
}: ForgetPageDataOptions = {}): Promise<void> {
  const kept = ownEntries(storage);
  try {
    await clear();
  } catch (error) {
    log('[session] cannot clear the stored page data:', error);
  }
  for (const [key, value] of kept) {
    try {
      storage.setItem(key, value);
    } catch (error) {
      log('[session] cannot keep', key, error);
    }
  }
}

/** As forgetPageData, and nothing without the core: a browser keeps its own storage. */
export async function forgetPageDataInCore(): Promise<void> {
  if (isCorePresent()) await forgetPageData();
}
