import type { ShellState } from './shell-state';

// The settings a running engine is made with; a change to any of them makes a new engine.
const ENGINE_SETTINGS = [
  'watching',
  'watchFolder',
  'localFolder',
  'playSound',
  'showAlerts',
  'includeSubfolders',
] as const;

export interface EngineWish {
  /** Equal keys want the same engine: the running one goes on. */
  key: string;
  /** Whether an engine should run at all. */
  run: boolean;
}

/**
 * The engine the state asks for. `sessionEpoch` counts sessions begun and ended, so that a
 * refresh of the same session keeps the engine, which already reads the record refreshed in place.
 */
export function engineWish(state: ShellState, sessionEpoch: number, running: boolean): EngineWish {
  const { session, settings, waitingForNetwork, pausedUntil } = state;
  // A stored session that could not be renewed yet waits for the network before the first
  // listing; an engine already running goes on through a passing outage. A pause stops the
  // engine without changing the saved wish to watch.
  const deferred = (waitingForNetwork && !running) || pausedUntil !== null;
  const key = JSON.stringify([
    sessionEpoch,
    session !== null,
    deferred,
    ENGINE_SETTINGS.map((name) => settings?.[name] ?? null),
  ]);
  const run = session !== null && settings?.watching === true && !deferred;
  return { key, run };
}
