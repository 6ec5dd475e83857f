import { describe, expect, it } from 'vitest';
import type { Session, WatchSettings } from '../session';
import { storedPause, trayStartAction, withTrayControls } from './tray-control';

const SESSION = { memberId: 'm1' } as Session;
const READY: WatchSettings = {
  watchFolder: '/Storage/In',
  localFolder: '/home/me/In',
  playSound: true,
  showAlerts: true,
  watching: false,
};
const NOW = 1_800_000_000_000;

describe('the tray controls', () => {
  it.each([
    ['a pause ahead', { pausedUntil: NOW + 1 }, NOW + 1],
    ['a pause that ended while the program was off', { pausedUntil: NOW - 1 }, null],
    ['no pause', {}, null],
    ['a damaged value', { pausedUntil: 'soon' }, null],
    ['a pause left behind by a stop', { pausedUntil: NOW + 1, watching: false }, null],
  ])('reads %s from the settings', (_case, extra, expected) => {
    expect(storedPause({ ...READY, watching: true, ...extra }, NOW)).toBe(expected);
  });

  it.each([
    ['stopped with both folders', READY, SESSION, null, 'start'],
    ['stopped without a local folder', { ...READY, localFolder: '' }, SESSION, null, 'none'],
    ['already watching', { ...READY, watching: true }, SESSION, null, 'none'],
    ['paused', { ...READY, watching: true }, SESSION, NOW, 'resume'],
    ['signed out', READY, null, null, 'none'],
  ] as const)('"Start" when %s: %s', (_case, settings, session, paused, action) => {
    expect(trayStartAction(settings, session, paused)).toBe(action);
  });

  it('a paused program is not watching in the tray and says until when', () => {
    const base = { watching: true, sessionCount: 2, signedIn: true };
    expect(withTrayControls(base, { ...READY, watching: true }, SESSION, NOW)).toEqual({
      watching: false,
      sessionCount: 2,
      signedIn: true,
      canStart: true,
      pausedUntil: NOW,
    });
    expect(withTrayControls(base, { ...READY, localFolder: '' }, SESSION, null)).toEqual(base);
  });
});
