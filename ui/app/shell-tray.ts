import type { TrayStatus } from '../platform';
import type { ShellState } from './shell-state';
import { trayStatus } from './tray';
import { withTrayControls } from './tray-control';

/** Whether the tray's line may read differently after the change. */
export function trayInputsChanged(before: ShellState, next: ShellState): boolean {
  return (
    next.settings !== before.settings ||
    next.session !== before.session ||
    next.sessionCount !== before.sessionCount ||
    next.failures.length !== before.failures.length ||
    next.waitingForNetwork !== before.waitingForNetwork ||
    next.outage !== before.outage ||
    next.pausedUntil !== before.pausedUntil ||
    next.loading !== before.loading
  );
}

/** What the tray shows of the state; null while there is nothing to show yet. */
export function trayReport(state: ShellState): TrayStatus | null {
  const { loading, settings, session, sessionCount, failures, waitingForNetwork, outage } = state;
  if (loading || settings === null) return null;
  // A watch that cannot reach the services waits for the network like a start-up does.
  const waiting = waitingForNetwork || (outage !== null && settings.watching === true);
  return withTrayControls(
    trayStatus(settings, session, sessionCount, failures.length, waiting),
    settings,
    session,
    state.pausedUntil,
  );
}
