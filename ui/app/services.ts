import { isCorePresent, openDialog } from '../platform';
import { SessionExchange, SettingsStore } from '../session';
import type { LoginServices } from '../screens/LoginScreen';
import type { SetupServices } from '../screens/SetupScreen';
import { StorageClient } from '../storage';
import { createDesktop } from './desktop';
import { openExternalUrl } from './open-external';
import type { ShellServices } from './shell-controller';

export type AppServices = ShellServices & { login: LoginServices; setup: SetupServices };

/** The page's one set of services: one store, one session exchange, one storage client. */
export function createServices(): AppServices {
  const store = new SettingsStore();
  const sessions = new SessionExchange({ saveSession: (session) => store.saveSession(session) });
  const storage = new StorageClient(sessions);
  const desktop = isCorePresent() ? createDesktop() : undefined;
  return {
    store,
    sessions,
    storage,
    desktop,
    login: {
      exchangeSession: (token) => sessions.exchangeSession(token),
      loadSession: () => store.loadSession(),
      openExternalUrl,
    },
    setup: {
      listFolder: (session, folder) => storage.listFolder(session, folder),
      createFolder: (session, path) => storage.createFolder(session, path),
      chooseFolder: (title) => openDialog({ title, directory: true, multiple: false }),
      startAtLogin: desktop?.startAtLogin,
    },
  };
}
