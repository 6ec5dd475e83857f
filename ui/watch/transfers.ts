import { ENGLISH, type Translator } from '../i18n';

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

const UNITS = [
  [1e9, 'GB'],
  [1e6, 'MB'],
  [1e3, 'KB'],
] as const;
type Unit = readonly [number, 'GB' | 'MB' | 'KB' | 'bytes'];

function unitFor(bytes: number): Unit {
  return UNITS.find(([size]) => bytes >= size) ?? [1, 'bytes'];
}

function amount(bytes: number, [size]: Unit, tr: Translator): string {
  return size === 1 ? tr.number(Math.round(bytes)) : tr.number(bytes / size, 1);
}

function inUnit(bytes: number, tr: Translator): string {
  return inUnitOf(bytes, unitFor(bytes), tr);
}

function inUnitOf(bytes: number, unit: Unit, tr: Translator): string {
  if (unit[1] === 'bytes') return tr.t('size.bytes', { n: Math.round(bytes) });
  return tr.t(`size.${unit[1]}`, { n: amount(bytes, unit, tr) });
}

function timeLeft(seconds: number, tr: Translator): string {
  const s = Math.max(1, Math.ceil(seconds));
  if (s < 60) return tr.t('transfer.seconds', { n: s });
  const minutes = Math.round(s / 60);
  if (minutes < 60) return tr.t('transfer.minutes', { n: minutes });
  return tr.t('transfer.hours', { h: Math.floor(minutes / 60), m: minutes % 60 });
}

/** "12.3 of 45.0 MB · 8.1 MB/s · 6 s left", or the bytes so far when the total is unknown. */
export function transferLabel(
  transfer: Pick<Transfer, 'received' | 'total' | 'bytesPerSecond'>,
  tr: Translator = ENGLISH,
) {
  const { received, total, bytesPerSecond } = transfer;
  const parts: string[] = [];
  if (total !== null && total > 0) {
    const unit = unitFor(total);
    parts.push(
      tr.t('transfer.part', {
        received: amount(Math.min(received, total), unit, tr),
        total: inUnitOf(total, unit, tr),
      }),
    );
  } else {
    parts.push(inUnit(received, tr));
  }
  if (bytesPerSecond !== null && bytesPerSecond > 0) {
    parts.push(tr.t('transfer.speed', { amount: inUnit(bytesPerSecond, tr) }));
    if (total !== null && total > received)
      parts.push(timeLeft((total - received) / bytesPerSecond, tr));
  }
  return parts.join(' · ');
}

/** Whole percent done for the progress bar, or null when the total is unknown. */
export function percentDone(transfer: Pick<Transfer, 'received' | 'total'>): number | null {
  if (transfer.total === null || transfer.total <= 0) return null;
  return Math.min(100, Math.floor((transfer.received / transfer.total) * 100));
}
