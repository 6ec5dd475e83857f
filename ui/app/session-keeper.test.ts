import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BackendUnreachableError, SessionInvalidatedError, type Session } from '../session';
import { testSession } from '../test-fixtures';
import { KEEP_ALIVE_MS, SessionKeeper } from './session-keeper';

/** A keeper whose renewals answer as `renew` says; it records the waits it tells. */
function keeperWith(renew: () => Promise<Session> = () => Promise.resolve(testSession())) {
  let live: Session | null = testSession();
  const told: boolean[] = [];
  const sessions = {
    renewSession: vi.fn(renew),
    renewIfDue: vi.fn(() => Promise.resolve()),
  };
  const keeper = new SessionKeeper({
    sessions,
    session: () => live,
    onWaiting: (waiting) => told.push(waiting),
  });
  const signOut = () => {
    live = null;
  };
  return { keeper, sessions, told, signOut };
}

const unreachable = () => Promise.reject(new BackendUnreachableError());

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('waiting for the network', () => {
  it('retries after pauses that double up to a minute, and stops waiting once one gets through', async () => {
    let left = 5;
    const { keeper, sessions, told } = keeperWith(() => {
      if (left === 0) return Promise.resolve(testSession());
      left -= 1;
      return unreachable();
    });
    keeper.unreachable();
    keeper.unreachable();
    expect(told).toEqual([true]);
    // Each retry is due after its pause and not a moment before.
    for (const pause of [5_000, 10_000, 20_000, 40_000, 60_000, 60_000]) {
      const before = sessions.renewSession.mock.calls.length;
      await vi.advanceTimersByTimeAsync(pause - 1);
      expect(sessions.renewSession).toHaveBeenCalledTimes(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(sessions.renewSession).toHaveBeenCalledTimes(before + 1);
    }
    expect(told).toEqual([true, false]);
    expect(keeper.waiting).toBe(false);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(sessions.renewSession).toHaveBeenCalledTimes(6);
  });

  it('retries at once when the network comes back, and starts the pauses afresh', async () => {
    const { keeper, sessions } = keeperWith(unreachable);
    keeper.unreachable();
    await vi.advanceTimersByTimeAsync(5_000 + 10_000);
    expect(sessions.renewSession).toHaveBeenCalledTimes(2);
    keeper.networkChanged(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(sessions.renewSession).toHaveBeenCalledTimes(2);
    keeper.networkChanged(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(sessions.renewSession).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(sessions.renewSession).toHaveBeenCalledTimes(4);
  });

  it('takes no notice of the network while nothing is waited for', async () => {
    const { keeper, sessions } = keeperWith();
    keeper.networkChanged(true);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(sessions.renewSession).not.toHaveBeenCalled();
  });

  it('stops retrying when the backend refuses the session', async () => {
    const { keeper, sessions, told } = keeperWith(() =>
      Promise.reject(new SessionInvalidatedError()),
    );
    keeper.unreachable();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(sessions.renewSession).toHaveBeenCalledOnce();
    // The refusal signs out through its own handler, which ends the wait.
    expect(told).toEqual([true]);
  });

  it.each([
    ['the backend answers', (keeper: SessionKeeper) => keeper.reachable(), [true, false]],
    ['the wait is forgotten at a sign-out', (keeper: SessionKeeper) => keeper.forgetWait(), [true]],
    ['the keeper stops', (keeper: SessionKeeper) => keeper.stop(), [true]],
  ])('retries no more once %s', async (_case, end, told) => {
    const shell = keeperWith(unreachable);
    shell.keeper.unreachable();
    end(shell.keeper);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(shell.sessions.renewSession).not.toHaveBeenCalled();
    expect(shell.told).toEqual(told);
  });

  it('does not renew a session that ended during the wait', async () => {
    const { keeper, sessions, signOut } = keeperWith(unreachable);
    keeper.unreachable();
    signOut();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(sessions.renewSession).not.toHaveBeenCalled();
  });
});

describe('keeping the session alive', () => {
  it('renews when due every minute while a member is signed in, and stops with null', async () => {
    const { keeper, sessions } = keeperWith();
    keeper.keepAlive('mem_1');
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS * 2);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(2);
    keeper.keepAlive(null);
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS * 2);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(2);
  });

  it('keeps its minute when told of the same member again, and starts it afresh for another', async () => {
    const { keeper, sessions } = keeperWith();
    keeper.keepAlive('mem_1');
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS / 2);
    keeper.keepAlive('mem_1');
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS / 2);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(1);
    keeper.keepAlive('mem_2');
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS - 1);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(2);
  });

  it('starts again after a stop, for the same member', async () => {
    const { keeper, sessions } = keeperWith();
    keeper.keepAlive('mem_1');
    keeper.stop();
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS);
    expect(sessions.renewIfDue).not.toHaveBeenCalled();
    keeper.keepAlive('mem_1');
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS);
    expect(sessions.renewIfDue).toHaveBeenCalledOnce();
  });

  it('lives on through a renewal that fails', async () => {
    const { keeper, sessions } = keeperWith();
    sessions.renewIfDue.mockRejectedValue(new BackendUnreachableError());
    keeper.keepAlive('mem_1');
    await vi.advanceTimersByTimeAsync(KEEP_ALIVE_MS * 3);
    expect(sessions.renewIfDue).toHaveBeenCalledTimes(3);
  });
});
