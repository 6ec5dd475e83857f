import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, type WatchSettings } from '../session';
import { testSession } from '../test-fixtures';
import { engineWish } from './engine-wish';
import { INITIAL_STATE, type ShellState } from './shell-state';

const WATCHING: ShellState = {
  ...INITIAL_STATE,
  loading: false,
  session: testSession(),
  settings: { ...DEFAULT_SETTINGS, watching: true, watchFolder: '/In', localFolder: '/home/me' },
};

const withSettings = (patch: Partial<WatchSettings>): ShellState => ({
  ...WATCHING,
  settings: { ...(WATCHING.settings ?? DEFAULT_SETTINGS), ...patch },
});

describe('the engine the state asks for', () => {
  it.each<[string, ShellState, boolean, boolean]>([
    ['signed in and watching', WATCHING, false, true],
    ['signed out', { ...WATCHING, session: null }, false, false],
    ['not watching', withSettings({ watching: false }), false, false],
    ['no settings read yet', { ...WATCHING, settings: null }, false, false],
    ['a start that waits for the network', { ...WATCHING, waitingForNetwork: true }, false, false],
    ['a run that goes on through an outage', { ...WATCHING, waitingForNetwork: true }, true, true],
    ['paused', { ...WATCHING, pausedUntil: 1 }, true, false],
  ])('%s', (_case, state, running, run) => {
    expect(engineWish(state, 1, running).run).toBe(run);
  });

  it.each<[string, ShellState, number]>([
    ['the watched folder moves', withSettings({ watchFolder: '/Other' }), 1],
    ['the local folder moves', withSettings({ localFolder: '/tmp' }), 1],
    ['sounds are switched off', withSettings({ playSound: false }), 1],
    ['alerts are switched off', withSettings({ showAlerts: false }), 1],
    ['subfolders are switched on', withSettings({ includeSubfolders: true }), 1],
    ['another session begins', WATCHING, 2],
  ])('wants a new engine when %s', (_case, state, epoch) => {
    expect(engineWish(state, epoch, true).key).not.toBe(engineWish(WATCHING, 1, true).key);
  });

  it.each<[string, ShellState]>([
    [
      'the session is refreshed in place',
      { ...WATCHING, session: testSession({ accessToken: 'new' }) },
    ],
    ['downloads are counted', { ...WATCHING, sessionCount: 3, remoteFileCount: 9 }],
    ['the services are out of reach', { ...WATCHING, waitingForNetwork: true, outage: 'x' }],
    ['a setting the engine does not use changes', withSettings({ catchUp: true })],
  ])('keeps the running engine when %s', (_case, state) => {
    expect(engineWish(state, 1, true).key).toBe(engineWish(WATCHING, 1, true).key);
  });
});
