/** One running download as the monitor screen shows it. */
export interface Transfer {
  /** Remote path; identifies the transfer. */
  path: string;
  name: string;
  localPath: string;
  received: number;
  total: number | null;
  /** Smoothed speed in bytes a second, once two reports have come. */
  bytesPerSecond: number | null;
  /** When the last report came, in milliseconds. */
  at: number;
}

export function startedTransfer(
  file: { path: string; name: string; localPath: string; size: number },
  at: number,
): Transfer {
  return {
    path: file.path,
    name: file.name,
    localPath: file.localPath,
    received: 0,
    total: file.size > 0 ? file.size : null,
    bytesPerSecond: null,
    at,
  };
}

// Weight of the newest sample in the smoothed speed: steady enough to read, quick to follow.
const SMOOTHING = 0.3;

/** The transfer after a progress report; a restart from zero keeps the speed it had. */
export function progressed(
  transfer: Transfer,
  received: number,
  total: number | null,
  at: number,
): Transfer {
  const elapsed = (at - transfer.at) / 1000;
  let speed = transfer.bytesPerSecond;
  if (elapsed > 0 && received >= transfer.received) {
    const sample = (received - transfer.received) / elapsed;
    speed = speed === null ? sample : speed + SMOOTHING * (sample - speed);
  }
  return { ...transfer, received, total: total ?? transfer.total, bytesPerSecond: speed, at };
}

const UNITS: [number, string][] = [
  [1e9, 'GB'],
  [1e6, 'MB'],
  [1e3, 'KB'],
];

function unitFor(bytes: number): [number, string] {
  return UNITS.find(([size]) => bytes >= size) ?? [1, 'bytes'];
}

function amount(bytes: number, [size]: [number, string]): string {
  return size === 1 ? `${Math.round(bytes)}` : (bytes / size).toFixed(1);
}

function inUnit(bytes: number): string {
  const unit = unitFor(bytes);
  return `${amount(bytes, unit)} ${unit[1]}`;
}

function timeLeft(seconds: number): string {
  const s = Math.max(1, Math.ceil(seconds));
  if (s < 60) return `${s} s left`;
  const minutes = Math.round(s / 60);
  if (minutes < 60) return `${minutes} min left`;
  return `${Math.floor(minutes / 60)} h ${minutes % 60} min left`;
}

/** "12.3 of 45.0 MB · 8.1 MB/s · 6 s left", or the bytes so far when the total is unknown. */
export function transferLabel(transfer: Pick<Transfer, 'received' | 'total' | 'bytesPerSecond'>) {
  const { received, total, bytesPerSecond } = transfer;
  const parts: string[] = [];
  if (total !== null && total > 0) {
    const unit = unitFor(total);
    parts.push(`${amount(Math.min(received, total), unit)} of ${amount(total, unit)} ${unit[1]}`);
  } else {
    parts.push(inUnit(received));
  }
  if (bytesPerSecond !== null && bytesPerSecond > 0) {
    parts.push(`${inUnit(bytesPerSecond)}/s`);
    if (total !== null && total > received)
      parts.push(timeLeft((total - received) / bytesPerSecond));
  }
  return parts.join(' · ');
}

/** Whole percent done for the progress bar, or null when the total is unknown. */
export function percentDone(transfer: Pick<Transfer, 'received' | 'total'>): number | null {
  if (transfer.total === null || transfer.total <= 0) return null;
  return Math.min(100, Math.floor((transfer.received / transfer.total) * 100));
}
