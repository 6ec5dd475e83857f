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
