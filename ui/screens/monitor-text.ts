import type { DownloadFailure } from '../watch';

export function onOff(value: unknown): 'On' | 'Off' {
  return value === true ? 'On' : 'Off';
}

export function fileCountLine(count: number): string {
  return `${count} file(s) currently in watch folder`;
}

/** The path is worth a line of its own only when it says more than the name. */
export function showsPath(failure: Pick<DownloadFailure, 'name' | 'path'>): boolean {
  return failure.path !== '' && failure.path !== failure.name;
}

export function formatTime(at: number): string {
  return new Date(at).toLocaleString();
}

/** Said once a run, when files that arrived while not watching were not downloaded. */
export function leftAloneLine(count: number): string {
  return count === 1
    ? '1 file that arrived while you were away was left alone.'
    : `${count} files that arrived while you were away were left alone.`;
}

/** "Paused until 14:05", or with the date when the pause ends on another day. */
export function pauseLine(until: number, now: number = Date.now()): string {
  const end = new Date(until);
  const sameDay = end.toDateString() === new Date(now).toDateString();
  const time = end.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
  return sameDay ? `Paused until ${time}` : `Paused until ${end.toLocaleDateString()} ${time}`;
}
