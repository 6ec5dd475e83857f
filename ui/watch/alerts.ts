import { invoke, isPermissionGranted, requestPermission, sendNotification } from '../platform';
import type { WatchSettings } from '../session';

export const DOWNLOADED_TITLE = 'File downloaded';

/**
 * The sound, then the desktop notification, after one download. A sound that cannot be played is
 * ignored; a notification failure reaches the caller. Permission is asked for at the first alert
 * that needs it, and again at later alerts for as long as it is not granted.
 */
export async function notifyDownloaded(
  fileName: string,
  settings: Pick<WatchSettings, 'playSound' | 'showAlerts'>,
): Promise<void> {
  if (settings.playSound) {
    await invoke('play_notification_sound').catch(() => undefined);
  }
  if (!settings.showAlerts) return;
  let granted = await isPermissionGranted();
  if (!granted) granted = (await requestPermission()) === 'granted';
  if (granted) await sendNotification(DOWNLOADED_TITLE, fileName);
}
