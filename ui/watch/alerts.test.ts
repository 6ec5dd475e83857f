import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import { AlertBatcher, burstBody, burstFolder, deliverAlerts, notifyDownloaded } from './alerts';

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
  function batcher(busy = () => false) {
    const delivered: string[][] = [];
    let run: (() => void) | undefined;
    let now = 0;
    const timers = {
      set: (fn: () => void) => (run = fn),
      clear: () => (run = undefined),
    };
    const b = new AlertBatcher(
      (alerts) => {
        delivered.push(alerts.map((a) => a.name));
        return Promise.resolve();
      },
      { windowMs: 2000, timers, busy, longestMs: 60_000, now: () => now },
    );
    return {
      b,
      delivered,
      /** Lets `ms` pass and the window's timer run. */
      close: (ms = 2000) => {
        now += ms;
        run?.();
      },
    };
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

  it('holds the burst while more of it is downloading, up to a minute', async () => {
    let downloading = true;
    const { b, delivered, close } = batcher(() => downloading);
    b.add({ name: 'a' });
    close(20_000);
    close(20_000);
    expect(delivered).toEqual([]);
    b.add({ name: 'b' });
    downloading = false;
    close();
    await vi.waitFor(() => expect(delivered).toEqual([['a', 'b']]));

    downloading = true;
    b.add({ name: 'c' });
    close(30_000);
    close(31_000);
    await vi.waitFor(() => expect(delivered).toEqual([['a', 'b'], ['c']]));
  });

  it('tells two or more files with one sound and one notification in arrival order', async () => {
    const { core, notes } = setup();
    notes.permission = 'granted';
    const settings = { playSound: true, showAlerts: true, localFolder: '/home/u/In' };
    // Finished in another order than they arrived.
    const names = ['c.pdf', 'a.pdf', 'e.pdf', 'b.pdf', 'd.pdf'];
    await deliverAlerts(
      names.map((name) => ({
        name,
        localPath: `/home/u/In/${name}`,
        arrival: name.charCodeAt(0),
      })),
      settings,
    );
    expect(core.callsOf('play_notification_sound')).toHaveLength(1);
    expect(notes.shown).toEqual([
      {
        title: '5 files downloaded',
        body: 'a.pdf, b.pdf, c.pdf and 2 more\nin /home/u/In',
        path: '/home/u/In',
      },
    ]);

    await deliverAlerts(
      [
        {
          name: 'y.pdf',
          localPath: '/home/u/In/y.pdf',
          localCopyPath: '/home/u/In/y (local copy 2026-12-14 10-22).pdf',
        },
      ],
      settings,
    );
    expect(core.callsOf('play_notification_sound')).toHaveLength(2);
    expect(notes.shown.slice(1)).toEqual([
      {
        title: 'File downloaded',
        body: 'y.pdf\nYour own file of that name was kept as y (local copy 2026-12-14 10-22).pdf',
        path: '/home/u/In/y.pdf',
      },
    ]);
  });

  it.each([
    [['a', 'b', 'c'], [], undefined, 'a, b, c'],
    [['a', 'b'], [], '/home/u/In', 'a, b\nin /home/u/In'],
    [
      ['a', 'b', 'c', 'd'],
      ['d'],
      '/home/u/In',
      'a, b, c and 1 more\nin /home/u/In\nOne file of your own kept beside them',
    ],
    [['a', 'b', 'c'], ['a', 'c'], undefined, 'a, b, c\n2 files of your own kept beside them'],
  ])('burst text of %o with copies of %o in %s', (names, kept, folder, body) => {
    const alerts = names.map((name) => ({
      name,
      ...(kept.includes(name) ? { localCopyPath: `/d/${name} (local copy)` } : {}),
    }));
    expect(burstBody(alerts, folder)).toBe(body);
  });

  it.each([
    ['one folder', ['/l/In/a', '/l/In/b'], '/l', '/l/In'],
    ['several folders', ['/l/In/a', '/l/In/sub/b'], '/l/In', '/l/In'],
    ['no local paths', [], '/l/In', '/l/In'],
    ['nothing known', [], '', undefined],
  ])('the folder of a burst: %s', (_case, paths, localFolder, folder) => {
    const alerts = paths.map((localPath) => ({ name: 'x', localPath }));
    expect(burstFolder(alerts, localFolder)).toBe(folder);
  });
});
