import { afterEach, describe, expect, it } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import { notifyDownloaded } from './alerts';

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
