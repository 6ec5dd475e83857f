import { describe, expect, it } from 'vitest';
import { runLimited } from './run-limited';

describe('runLimited', () => {
  it('handles every item even when one fails, then passes on the first failure', async () => {
    const handled: number[] = [];
    const run = runLimited([1, 2, 3, 4, 5, 6], 4, async (n) => {
      await Promise.resolve();
      if (n === 2 || n === 5) throw new Error(`item ${n}`);
      handled.push(n);
    });
    await expect(run).rejects.toThrow('item 2');
    expect(handled.sort()).toEqual([1, 3, 4, 6]);
  });

  it('gives each worker one item at a time, in order', async () => {
    const started: number[] = [];
    await runLimited([1, 2, 3], 1, async (n) => {
      started.push(n);
      await Promise.resolve();
    });
    expect(started).toEqual([1, 2, 3]);
  });
});
