import { invoke, isPermissionGranted, requestPermission, sendNotification } from '../platform';
import type { WatchSettings } from '../session';

export const DOWNLOADED_TITLE = 'File downloaded';
/** Files finishing within this time of the first of them are told about together... */
export const BURST_WINDOW_MS = 2000;
/** ...when there are at least this many. */
export const BURST_SIZE = 3;
const BURST_NAMES = 3;

type AlertSettings = Pick<WatchSettings, 'playSound' | 'showAlerts'>;

/** One finished download to tell the user about. */
export interface Alert {
  name: string;
  /** Where the file now is; the notification offers to show it. */
  localPath?: string;
  /** Where the user's own file of that name was kept. */
  localCopyPath?: string;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

function folderOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash <= 0 ? '/' : path.slice(0, slash);
}

/** The notification's text for one file: its name, and where the user's own file went. */
export function alertBody(alert: Alert): string {
  if (alert.localCopyPath === undefined) return alert.name;
  return `${alert.name}\nYour own file of that name was kept as ${baseName(alert.localCopyPath)}`;
}

export function burstTitle(count: number): string {
  return `${count} files downloaded`;
}

/** "a.pdf, b.pdf, c.pdf and 2 more" */
export function burstBody(alerts: readonly Alert[]): string {
  const names = alerts.slice(0, BURST_NAMES).map((alert) => alert.name);
  const more = alerts.length - names.length;
  const list = more > 0 ? `${names.join(', ')} and ${more} more` : names.join(', ');
  const kept = alerts.filter((alert) => alert.localCopyPath !== undefined).length;
  if (kept === 0) return list;
  return `${list}\n${kept === 1 ? 'One file' : `${kept} files`} of your own kept beside them`;
}

async function mayNotify(): Promise<boolean> {
  let granted = await isPermissionGranted();
  if (!granted) granted = (await requestPermission()) === 'granted';
  return granted;
}

async function playSound(settings: AlertSettings): Promise<void> {
  if (settings.playSound) await invoke('play_notification_sound').catch(() => undefined);
}

/**
 * The sound, then the desktop notification, after one download. A sound that cannot be played is
 * ignored; a notification failure reaches the caller. Permission is asked for at the first alert
 * that needs it, and again at later alerts for as long as it is not granted.
 */
export async function notifyDownloaded(
  fileName: string,
  settings: AlertSettings,
  detail: Omit<Alert, 'name'> = {},
): Promise<void> {
  await playSound(settings);
  if (!settings.showAlerts) return;
  if (await mayNotify()) {
    await sendNotification(
      DOWNLOADED_TITLE,
      alertBody({ name: fileName, ...detail }),
      detail.localPath,
    );
  }
}

/** One sound and one notification for several files, pointing at the first file's folder. */
export async function notifyBurst(
  alerts: readonly Alert[],
  settings: AlertSettings,
): Promise<void> {
  await playSound(settings);
  if (!settings.showAlerts) return;
  const first = alerts[0]?.localPath;
  if (await mayNotify()) {
    await sendNotification(
      burstTitle(alerts.length),
      burstBody(alerts),
      first === undefined ? undefined : folderOf(first),
    );
  }
}

/** Tells about the alerts gathered in one window: each alone, or all at once as a burst. */
export async function deliverAlerts(
  alerts: readonly Alert[],
  settings: AlertSettings,
): Promise<void> {
  if (alerts.length >= BURST_SIZE) {
    await notifyBurst(alerts, settings);
    return;
  }
  for (const alert of alerts) {
    const { name, ...detail } = alert;
    await notifyDownloaded(name, settings, detail);
  }
}

export interface BatchTimers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const REAL_TIMERS: BatchTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * Gathers the alerts of files that finish close together: the first opens a window of two
 * seconds, and everything that finishes in it is delivered together when it closes.
 */
export class AlertBatcher {
  #batch: Alert[] = [];
  #timer: unknown;
  readonly #deliver: (alerts: Alert[]) => Promise<void>;
  readonly #windowMs: number;
  readonly #timers: BatchTimers;

  constructor(
    deliver: (alerts: Alert[]) => Promise<void>,
    windowMs = BURST_WINDOW_MS,
    timers: BatchTimers = REAL_TIMERS,
  ) {
    this.#deliver = deliver;
    this.#windowMs = windowMs;
    this.#timers = timers;
  }

  add(alert: Alert): void {
    this.#batch.push(alert);
    if (this.#batch.length === 1)
      this.#timer = this.#timers.set(() => void this.flush(), this.#windowMs);
  }

  /** Delivers what has been gathered at once. */
  async flush(): Promise<void> {
    if (this.#timer !== undefined) this.#timers.clear(this.#timer);
    this.#timer = undefined;
    const batch = this.#batch;
    this.#batch = [];
    if (batch.length > 0) await this.#deliver(batch);
  }
}
