import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import type { Session } from '../session';
import { openExternalUrl } from './open-external';
import { sendTrayStatus, trayStatus } from './tray';

let fake: FakeCore | undefined;

afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

const SESSION = { memberId: 'm1' } as Session;

describe('the tray status', () => {
  it.each([
    [{ watching: true }, SESSION, 2, 0, { watching: true, sessionCount: 2, signedIn: true }],
    [{ watching: true }, null, 0, 0, { watching: false, sessionCount: 0, signedIn: false }],
    [{ watching: false }, SESSION, 0, 0, { watching: false, sessionCount: 0, signedIn: true }],
    [null, SESSION, 0, 0, { watching: false, sessionCount: 0, signedIn: true }],
    [
      { watching: true },
      SESSION,
      1,
      2,
      { watching: true, sessionCount: 1, signedIn: true, problem: true },
    ],
  ])(
    'settings %j with session %j, count %i and %i failures give %j',
    (settings, session, count, failures, status) => {
      expect(trayStatus(settings, session, count, failures)).toEqual(status);
    },
  );

  it('says it waits for the network only while a session is kept', () => {
    expect(trayStatus({ watching: true }, SESSION, 1, 0, true)).toEqual({
      watching: true,
      sessionCount: 1,
      signedIn: true,
      waitingForNetwork: true,
    });
    expect(trayStatus({ watching: true }, null, 0, 0, true)).not.toHaveProperty(
      'waitingForNetwork',
    );
  });

  it('logs a failed update and goes on', async () => {
    fake = installFakeCore().answer('update_tray_menu', { error: 'no tray' });
    const log = vi.fn();
    await sendTrayStatus({ watching: false, sessionCount: 0, signedIn: false }, log);
    expect(log).toHaveBeenCalledWith(
      '[tray] failed to update menu:',
      expect.objectContaining({ message: 'no tray' }),
    );
  });

  it('sends nothing without the core', async () => {
    const log = vi.fn();
    await sendTrayStatus({ watching: false, sessionCount: 0, signedIn: false }, log);
    expect(log).not.toHaveBeenCalled();
  });
});

describe('openExternalUrl', () => {
  it('asks the core to open the address in the browser', async () => {
    fake = installFakeCore().answer('open_external_url', { value: null });
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://www.example.invalid/profile');
    expect(fake.callsOf('open_external_url')).toEqual([
      { url: 'https://www.example.invalid/profile' },
    ]);
    expect(open).not.toHaveBeenCalled();
  });

  it('opens a new window with neither opener nor referrer without the core', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://www.example.invalid/profile');
    expect(open).toHaveBeenCalledWith(
      'https://www.example.invalid/profile',
      '_blank',
      'noopener,noreferrer',
    );
  });
});
