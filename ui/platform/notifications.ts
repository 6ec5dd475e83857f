import type { NotificationPermission } from './contract';
import { invoke } from './core';

export function isPermissionGranted(): Promise<boolean> {
  return invoke('notification.isPermissionGranted');
}

/** Asks the user when the system still can; answers the decision as it stands afterwards. */
export function requestPermission(): Promise<NotificationPermission> {
  return invoke('notification.requestPermission');
}

export async function sendNotification(title: string, body?: string): Promise<void> {
  await invoke('notification.notify', body === undefined ? { title } : { title, body });
}
