/** Polls in a row that must show a new file with the same positive size before it is fetched. */
export const STABLE_POLLS = 2;

/** A new or grown file that is being watched until it stops changing. */
export interface PendingFile {
  size: number;
  stableCount: number;
}

export interface Sighting {
  /** The wait to keep for the file; undefined when there is none. */
  pending: PendingFile | undefined;
  /** The file has stopped changing and may be fetched. */
  ready: boolean;
}

/**
 * What one listing makes of a file's wait. `size` is the listed size, or undefined when the file
 * is no longer listed as new or grown, which forgets the wait. A file without a positive size
 * may still be written to: its wait is neither started nor ended. A listing only tells the size,
 * so a file rewritten to the same size between two polls counts as unchanged.
 */
export function sighting(waiting: PendingFile | undefined, size: number | undefined): Sighting {
  if (size === undefined) return { pending: undefined, ready: false };
  if (!(size > 0)) return { pending: waiting, ready: false };
  if (waiting === undefined || waiting.size !== size) {
    return { pending: { size, stableCount: 1 }, ready: false };
  }
  const stableCount = waiting.stableCount + 1;
  return { pending: { size, stableCount }, ready: stableCount >= STABLE_POLLS };
}
