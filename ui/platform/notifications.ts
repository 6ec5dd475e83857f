import type { NotificationPermission, NotifyArgs } from './contract';
import { invoke } from './core';

export function isPermissionGranted(): Promise<boolean> {
  return invoke('notification.isPermissionGranted');
}

/** Asks the user when the system still can; answers the decision as it stands afterwards. */
export function requestPermission(): Promise<NotificationPermission> {
  return invoke('notification.requestPermission');
}

/** With `path` (an absolute local path) the notification offers "Show in folder". */
export async function sendNotification(title: string, body?: string, path?: string): Promise<void> {
  const args: NotifyArgs = { title };
  if (body !== undefined) args.body = body;
  if (path !== undefined) args.path = path;
  await invoke('notification.notify', args);
}
