import { describe, expect, it } from 'vitest';
import { sighting, STABLE_POLLS, type PendingFile } from './stability';

const wait = (size: number, stableCount: number): PendingFile => ({ size, stableCount });

describe('a file is ready once its size holds between polls', () => {
  it.each<[string, PendingFile | undefined, number | undefined, PendingFile | undefined, boolean]>([
    ['first sighting waits', undefined, 10, wait(10, 1), false],
    ['the same size on the next poll', wait(10, 1), 10, wait(10, 2), true],
    ['grown since the last poll starts again', wait(10, 1), 20, wait(20, 1), false],
    ['shrunk since the last poll starts again', wait(20, 1), 10, wait(10, 1), false],
    ['held again after it was ready', wait(10, STABLE_POLLS), 10, wait(10, STABLE_POLLS + 1), true],
    ['a failed download waits two more polls', wait(10, 0), 10, wait(10, 1), false],
    [
      'a file left alone at the start is taken on sight',
      wait(10, STABLE_POLLS - 1),
      10,
      wait(10, STABLE_POLLS),
      true,
    ],
    ['an empty file is not started', undefined, 0, undefined, false],
    ['an empty file keeps the wait it had', wait(10, 1), 0, wait(10, 1), false],
    ['a file without a size keeps the wait it had', wait(10, 1), -1, wait(10, 1), false],
    ['a file no longer listed is forgotten', wait(10, 1), undefined, undefined, false],
  ])('%s', (_case, before, size, after, ready) => {
    expect(sighting(before, size)).toEqual({ pending: after, ready });
  });
});
