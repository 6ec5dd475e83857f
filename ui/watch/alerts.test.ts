import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import { AlertBatcher, burstBody, deliverAlerts, notifyDownloaded } from './alerts';

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
});

function setup() {
  core = installFakeCore().answer('play_notification_sound', { value: null });
  return { core, notes: core.useNotifications() };
}

describe('notifyDownloaded', () => {
  it('plays the sound before showing the notification', async () => {
    const { core, notes } = setup();
    notes.permission = 'granted';
    await notifyDownloaded('a.pdf', { playSound: true, showAlerts: true });
    expect(core.calls.map((c) => c.name)).toEqual([
      'play_notification_sound',
      'notification.isPermissionGranted',
      'notification.notify',
    ]);
    expect(notes.shown).toEqual([{ title: 'File downloaded', body: 'a.pdf' }]);
  });

  it('plays the sound and shows nothing with alerts off', async () => {
    const { core, notes } = setup();
    await notifyDownloaded('a.pdf', { playSound: true, showAlerts: false });
    expect(core.calls.map((c) => c.name)).toEqual(['play_notification_sound']);
    expect(notes.shown).toEqual([]);
  });

  it('ignores a sound that cannot be played', async () => {
    const { core, notes } = setup();
    core.answer('play_notification_sound', { error: 'paplay not found' });
    notes.permission = 'granted';
    await notifyDownloaded('a.pdf', { playSound: true, showAlerts: true });
    expect(notes.shown).toHaveLength(1);
  });

  it('asks for permission at the first alert, and again while it is not granted', async () => {
    const { notes } = setup();
    notes.answerToRequest = 'denied';
    await notifyDownloaded('a.pdf', { playSound: false, showAlerts: true });
    await notifyDownloaded('b.pdf', { playSound: false, showAlerts: true });
    expect(notes.requests).toBe(2);
    expect(notes.shown).toEqual([]);
    notes.permission = 'default';
    notes.answerToRequest = 'granted';
    await notifyDownloaded('c.pdf', { playSound: false, showAlerts: true });
    await notifyDownloaded('d.pdf', { playSound: false, showAlerts: true });
    expect(notes.requests).toBe(3);
    expect(notes.shown.map((n) => n.body)).toEqual(['c.pdf', 'd.pdf']);
  });

  it('passes on a failing notification', async () => {
    const { core, notes } = setup();
    notes.permission = 'granted';
    core.answer('notification.notify', { error: 'no notification daemon' });
    await expect(notifyDownloaded('a.pdf', { playSound: false, showAlerts: true })).rejects.toThrow(
      'no notification daemon',
    );
  });
});

describe('alerts of files that finish together', () => {
  function batcher() {
    const delivered: string[][] = [];
    let run: (() => void) | undefined;
    const timers = {
      set: (fn: () => void) => (run = fn),
      clear: () => (run = undefined),
    };
    const b = new AlertBatcher(
      (alerts) => {
        delivered.push(alerts.map((a) => a.name));
        return Promise.resolve();
      },
      2000,
      timers,
    );
    return { b, delivered, close: () => run?.() };
  }

  it('gathers the files of one window and starts a new window afterwards', async () => {
    const { b, delivered, close } = batcher();
    b.add({ name: 'a' });
    b.add({ name: 'b' });
    expect(delivered).toEqual([]);
    close();
    await vi.waitFor(() => expect(delivered).toEqual([['a', 'b']]));
    b.add({ name: 'c' });
    await b.flush();
    expect(delivered).toEqual([['a', 'b'], ['c']]);
  });

  it('tells three or more files with one sound and one notification, fewer one by one', async () => {
    const { core, notes } = setup();
    notes.permission = 'granted';
    const settings = { playSound: true, showAlerts: true };
    const names = ['a.pdf', 'b.pdf', 'c.pdf', 'd.pdf', 'e.pdf'];
    await deliverAlerts(
      names.map((name) => ({ name, localPath: `/home/u/In/${name}` })),
      settings,
    );
    expect(core.callsOf('play_notification_sound')).toHaveLength(1);
    expect(notes.shown).toEqual([
      { title: '5 files downloaded', body: 'a.pdf, b.pdf, c.pdf and 2 more', path: '/home/u/In' },
    ]);

    await deliverAlerts(
      [
        { name: 'x.pdf', localPath: '/home/u/In/x.pdf' },
        {
          name: 'y.pdf',
          localPath: '/home/u/In/y.pdf',
          localCopyPath: '/home/u/In/y (local copy 2026-12-14 10-22).pdf',
        },
      ],
      settings,
    );
    expect(core.callsOf('play_notification_sound')).toHaveLength(3);
    expect(notes.shown.slice(1)).toEqual([
      { title: 'File downloaded', body: 'x.pdf', path: '/home/u/In/x.pdf' },
      {
        title: 'File downloaded',
        body: 'y.pdf\nYour own file of that name was kept as y (local copy 2026-12-14 10-22).pdf',
        path: '/home/u/In/y.pdf',
      },
    ]);
  });

  it.each([
    [['a', 'b', 'c'], [], 'a, b, c'],
    [['a', 'b', 'c', 'd'], ['d'], 'a, b, c and 1 more\nOne file of your own kept beside them'],
    [['a', 'b', 'c'], ['a', 'c'], 'a, b, c\n2 files of your own kept beside them'],
  ])('burst text of %o with copies of %o', (names, kept, body) => {
    const alerts = names.map((name) => ({
      name,
      ...(kept.includes(name) ? { localCopyPath: `/d/${name} (local copy)` } : {}),
    }));
    expect(burstBody(alerts)).toBe(body);
  });
});
