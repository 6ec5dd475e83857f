import type { TrayStatus } from '../platform';
import type { Session, WatchSettings } from '../session';
import { validateSettings } from '../screens/folder-tree';

/** The end of a pause kept in the settings, when it is still ahead and watching is still wished. */
export function storedPause(settings: WatchSettings | null, now: number): number | null {
  const until = settings?.pausedUntil;
  if (settings?.watching !== true) return null;
  return typeof until === 'number' && Number.isFinite(until) && until > now ? until : null;
}

/** Whether the tray may start watching with the saved settings. */
export function canStartFromTray(settings: WatchSettings | null, session: Session | null): boolean {
  return session !== null && settings !== null && validateSettings(settings) === null;
}

/** What the tray's "Start watching" / "Resume watching" does in this state. */
export function trayStartAction(
  settings: WatchSettings | null,
  session: Session | null,
  pausedUntil: number | null,
): 'resume' | 'start' | 'none' {
  if (session === null || settings === null) return 'none';
  if (pausedUntil !== null) return 'resume';
  if (settings.watching === true) return 'none';
  return canStartFromTray(settings, session) ? 'start' : 'none';
}

/** The status with the tray's own controls: a paused program is not watching, and says until when. */
export function withTrayControls(
  status: TrayStatus,
  settings: WatchSettings | null,
  session: Session | null,
  pausedUntil: number | null,
): TrayStatus {
  // Only said when true, as the tray's other optional flags.
  const next: TrayStatus = canStartFromTray(settings, session)
    ? { ...status, canStart: true }
    : { ...status };
  if (pausedUntil !== null && session !== null) {
    next.watching = false;
    next.pausedUntil = pausedUntil;
  }
  return next;
}
