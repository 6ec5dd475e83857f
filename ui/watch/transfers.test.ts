import { describe, expect, it } from 'vitest';
import { percentDone, progressed, startedTransfer, transferLabel } from './transfers';

describe('transferLabel', () => {
  it.each([
    [
      { received: 12.3e6, total: 45e6, bytesPerSecond: 8.1e6 },
      '12.3 of 45.0 MB · 8.1 MB/s · 5 s left',
    ],
    [{ received: 12.3e6, total: 45e6, bytesPerSecond: null }, '12.3 of 45.0 MB'],
    [{ received: 12.3e6, total: null, bytesPerSecond: 8.1e6 }, '12.3 MB · 8.1 MB/s'],
    [{ received: 0, total: 1.5e9, bytesPerSecond: 2e6 }, '0.0 of 1.5 GB · 2.0 MB/s · 13 min left'],
    [
      { received: 0, total: 1.5e9, bytesPerSecond: 1e5 },
      '0.0 of 1.5 GB · 100.0 KB/s · 4 h 10 min left',
    ],
    [
      { received: 300, total: 900, bytesPerSecond: 150 },
      '300 of 900 bytes · 150 bytes/s · 4 s left',
    ],
    [{ received: 45e6, total: 45e6, bytesPerSecond: 8e6 }, '45.0 of 45.0 MB · 8.0 MB/s'],
    [{ received: 50e6, total: 45e6, bytesPerSecond: 0 }, '45.0 of 45.0 MB'],
    [{ received: 999, total: null, bytesPerSecond: null }, '999 bytes'],
  ])('%o reads %s', (transfer, label) => {
    expect(transferLabel(transfer)).toBe(label);
  });
});

describe('progress', () => {
  it('smooths the speed, keeps a known total and gives whole percents', () => {
    let t = startedTransfer({ path: '/S/a', name: 'a', localPath: '/d/a', size: 1000 }, 0);
    expect(percentDone(t)).toBe(0);
    t = progressed(t, 100, null, 1000);
    expect(t).toMatchObject({ received: 100, total: 1000, bytesPerSecond: 100 });
    t = progressed(t, 400, 1000, 2000);
    expect(t.bytesPerSecond).toBeCloseTo(100 + 0.3 * 200);
    expect(percentDone(t)).toBe(40);
    // A download that starts over from zero keeps the speed it had.
    t = progressed(t, 0, 1000, 3000);
    expect(t.bytesPerSecond).toBeCloseTo(160);
    expect(percentDone({ received: 5, total: null })).toBeNull();
    expect(
      startedTransfer({ path: '/S/b', name: 'b', localPath: '/d/b', size: -1 }, 0).total,
    ).toBeNull();
  });
});
