import { ENGLISH, pageTranslator, type Translator } from '../i18n';
import { invoke, isPermissionGranted, requestPermission, sendNotification } from '../platform';
import type { WatchSettings } from '../session';

export const DOWNLOADED_TITLE = 'File downloaded';
/** Files finishing with less than this between them are told about together... */
export const BURST_WINDOW_MS = 2000;
/** ...in one notification when there are at least this many... */
export const BURST_SIZE = 2;
/** ...unless the burst goes on longer than this. */
export const LONGEST_BURST_MS = 60_000;
const BURST_NAMES = 3;

type AlertSettings = Pick<WatchSettings, 'playSound' | 'showAlerts'> &
  Partial<Pick<WatchSettings, 'localFolder'>>;

/** One finished download to tell the user about. */
export interface Alert {
  name: string;
  /** Where the file now is; the notification offers to show it. */
  localPath?: string;
  /** Where the user's own file of that name was kept. */
  localCopyPath?: string;
  /** Place in the order the files arrived; alerts of one burst are told in it. */
  arrival?: number;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

function folderOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash <= 0 ? '/' : path.slice(0, slash);
}

/** The notification's text for one file: its name, and where the user's own file went. */
export function alertBody(alert: Alert, tr: Translator = ENGLISH): string {
  if (alert.localCopyPath === undefined) return alert.name;
  return tr.t('notice.keptAs', { name: alert.name, kept: baseName(alert.localCopyPath) });
}

export function burstTitle(count: number, tr: Translator = ENGLISH): string {
  return tr.t('notice.burstTitle', { count });
}

/**
 * The folder the files of a burst went to: theirs when they share one, else the local folder
 * they are all below.
 */
export function burstFolder(alerts: readonly Alert[], localFolder?: string): string | undefined {
  const folders = new Set<string>();
  for (const alert of alerts) {
    if (alert.localPath !== undefined) folders.add(folderOf(alert.localPath));
  }
  if (folders.size === 1) return [...folders][0];
  if (localFolder !== undefined && localFolder.trim() !== '') return localFolder;
  return undefined;
}

/** "a.pdf, b.pdf, c.pdf and 2 more", then the folder they are in. */
export function burstBody(
  alerts: readonly Alert[],
  folder?: string,
  tr: Translator = ENGLISH,
): string {
  const names = alerts
    .slice(0, BURST_NAMES)
    .map((alert) => alert.name)
    .join(', ');
  const more = alerts.length - BURST_NAMES;
  const lines = [more > 0 ? tr.t('notice.burstNames', { names, more }) : names];
  if (folder !== undefined) lines.push(tr.t('notice.burstFolder', { folder }));
  const kept = alerts.filter((alert) => alert.localCopyPath !== undefined).length;
  if (kept > 0) lines.push(tr.t('notice.burstKept', { count: kept }));
  return lines.join('\n');
}

/** The alerts in the order their files arrived; those without a place keep theirs, at the end. */
export function inArrivalOrder(alerts: readonly Alert[]): Alert[] {
  const place = (alert: Alert) => alert.arrival ?? Number.POSITIVE_INFINITY;
  return [...alerts].sort((a, b) => {
    const between = place(a) - place(b);
    return Number.isNaN(between) ? 0 : between;
  });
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
    const tr = pageTranslator();
    await sendNotification(
      tr.shown(DOWNLOADED_TITLE),
      alertBody({ name: fileName, ...detail }, tr),
      detail.localPath,
    );
  }
}

/** One sound and one notification for several files, in arrival order, naming their folder. */
export async function notifyBurst(
  alerts: readonly Alert[],
  settings: AlertSettings,
): Promise<void> {
  await playSound(settings);
  if (!settings.showAlerts) return;
  const ordered = inArrivalOrder(alerts);
  const folder = burstFolder(ordered, settings.localFolder);
  if (await mayNotify()) {
    const tr = pageTranslator();
    await sendNotification(burstTitle(ordered.length, tr), burstBody(ordered, folder, tr), folder);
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

export interface BatchOptions {
  windowMs?: number;
  timers?: BatchTimers;
  /** While true, more of the same burst is on its way: the alerts are held a while longer. */
  busy?: () => boolean;
  longestMs?: number;
  now?: () => number;
}

/**
 * Gathers the alerts of files that finish close together: each alert keeps the window open for
 * two more seconds, and so does work still under way, up to a minute; what was gathered is then
 * delivered at once.
 */
export class AlertBatcher {
  #batch: Alert[] = [];
  #timer: unknown;
  #openedAt = 0;
  readonly #deliver: (alerts: Alert[]) => Promise<void>;
  readonly #windowMs: number;
  readonly #timers: BatchTimers;
  readonly #busy: () => boolean;
  readonly #longestMs: number;
  readonly #now: () => number;

  constructor(deliver: (alerts: Alert[]) => Promise<void>, options: BatchOptions = {}) {
    this.#deliver = deliver;
    this.#windowMs = options.windowMs ?? BURST_WINDOW_MS;
    this.#timers = options.timers ?? REAL_TIMERS;
    this.#busy = options.busy ?? (() => false);
    this.#longestMs = options.longestMs ?? LONGEST_BURST_MS;
    this.#now = options.now ?? Date.now;
  }

  add(alert: Alert): void {
    if (this.#batch.length === 0) this.#openedAt = this.#now();
    this.#batch.push(alert);
    this.#arm();
  }

  #arm(): void {
    if (this.#timer !== undefined) this.#timers.clear(this.#timer);
    this.#timer = this.#timers.set(() => this.#closeWindow(), this.#windowMs);
  }

  #closeWindow(): void {
    this.#timer = undefined;
    if (this.#busy() && this.#now() - this.#openedAt < this.#longestMs) {
      this.#arm();
      return;
    }
    void this.flush();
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
