import { invoke, isCorePresent, type TrayStatus } from '../platform';
import type { Session, WatchSettings } from '../session';

export function trayStatus(
  settings: Pick<WatchSettings, 'watching'> | null,
  session: Session | null,
  sessionCount: number,
  failureCount = 0,
  waitingForNetwork = false,
): TrayStatus {
  const status: TrayStatus = {
    watching: settings?.watching === true && session !== null,
    sessionCount,
    signedIn: session !== null,
    // Only said when true, so the tray of a page that lists no failures reads as before.
    ...(failureCount > 0 ? { problem: true } : {}),
  };
  if (waitingForNetwork && session !== null) status.waitingForNetwork = true;
  return status;
}

/** The tray is a mirror of the page: a failure to update it is only logged. */
export async function sendTrayStatus(
  status: TrayStatus,
  log: (...parts: unknown[]) => void = console.error,
): Promise<void> {
  if (!isCorePresent()) return;
  try {
    await invoke('update_tray_menu', status);
  } catch (error) {
    log('[tray] failed to update menu:', error);
  }
}
