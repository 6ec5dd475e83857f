import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, type FakeCore } from './fake';
import {
  appWindow,
  credentials,
  httpFetch,
  isPermissionGranted,
  KeyValueStore,
  messageDialog,
  openDialog,
  requestPermission,
  saveDialog,
  sendNotification,
} from './index';

let core: FakeCore | undefined;

afterEach(() => {
  core?.uninstall();
  core = undefined;
});

function withCore(): FakeCore {
  core = installFakeCore();
  return core;
}

describe('the key-value store', () => {
  it('sends each operation with the file name and keeps values until saved', async () => {
    const fake = withCore();
    const kv = fake.useStore().seed('settings.json', { a: 1 });
    const store = await KeyValueStore.load('settings.json');
    expect(store.damaged).toBe(false);
    await store.set('b', { deep: [1, 'x'] });
    expect(await store.get('b')).toEqual({ deep: [1, 'x'] });
    expect(await store.get('missing')).toBeNull();
    expect([await store.has('a'), await store.delete('a'), await store.delete('a')]).toEqual([
      true,
      true,
      false,
    ]);
    expect(await store.entries()).toEqual([['b', { deep: [1, 'x'] }]]);
    expect([await store.keys(), await store.values(), await store.length()]).toEqual([
      ['b'],
      [{ deep: [1, 'x'] }],
      1,
    ]);
    expect(kv.onDisk('settings.json')).toEqual({ a: 1 });
    await store.save();
    expect(kv.onDisk('settings.json')).toEqual({ b: { deep: [1, 'x'] } });
    await store.set('c', 1);
    expect(await store.reload()).toEqual({ damaged: false });
    expect(await store.has('c')).toBe(false);
    await store.clear();
    expect(await store.length()).toBe(0);
    expect(fake.callsOf('store.set')[0]).toEqual({
      path: 'settings.json',
      key: 'b',
      value: { deep: [1, 'x'] },
    });
  });

  it('reports a damaged file and starts empty', async () => {
    withCore().useStore().seedDamaged('settings.json');
    const store = await KeyValueStore.load('settings.json');
    expect(store.damaged).toBe(true);
    expect(await store.length()).toBe(0);
  });
});

describe('the credential store', () => {
  it('holds one secret', async () => {
    const keychain = withCore().useCredentials();
    expect(await credentials.get()).toBeNull();
    await credentials.set('{"a":1}');
    expect(keychain.secret).toBe('{"a":1}');
    await credentials.delete();
    expect(await credentials.get()).toBeNull();
  });
});

describe('the HTTP client', () => {
  it('sends a request object with a fresh id and hands back the answer', async () => {
    const http = withCore().useHttp();
    http.on('POST https://www.example.invalid/a', { status: 200, body: 'ok' });
    const first = await httpFetch({
      method: 'POST',
      url: 'https://www.example.invalid/a',
      headers: [['A', '1']],
      body: 'x',
    });
    await httpFetch({ method: 'POST', url: 'https://www.example.invalid/a' });
    expect(first).toMatchObject({
      status: 200,
      statusText: 'OK',
      url: 'https://www.example.invalid/a',
      headers: [],
      body: 'ok',
      unchanged: false,
    });
    const [one, two] = http.requests;
    expect(one).toMatchObject({ headers: [['A', '1']], body: 'x' });
    expect(two).toMatchObject({ headers: [], body: null });
    expect(one?.requestId).not.toBe(two?.requestId);
  });

  it('passes on the refusal of an address not allowed', async () => {
    const http = withCore().useHttp();
    http.on(/./, { error: 'url not allowed on the configured scope: https://evil.invalid/' });
    await expect(httpFetch({ method: 'GET', url: 'https://evil.invalid/' })).rejects.toThrow(
      'url not allowed on the configured scope: https://evil.invalid/',
    );
  });

  it('does not send a request whose signal is already aborted', async () => {
    const http = withCore().useHttp();
    const controller = new AbortController();
    controller.abort();
    await expect(
      httpFetch({ method: 'GET', url: 'https://www.example.invalid/', signal: controller.signal }),
    ).rejects.toThrow();
    expect(http.requests).toEqual([]);
  });

  it('cancels by request id', async () => {
    const fake = withCore();
    const http = fake.useHttp();
    http.on(/./, () => new Promise(() => undefined));
    const controller = new AbortController();
    const pending = httpFetch({
      method: 'GET',
      url: 'https://x.invalid/',
      signal: controller.signal,
    });
    await vi.waitFor(() => expect(http.requests).toHaveLength(1));
    controller.abort();
    await expect(pending).rejects.toThrow('request cancelled');
    expect(fake.callsOf('http.cancel')).toEqual([{ requestId: http.requests[0]?.requestId }]);
  });
});

describe('notifications, dialogs and the window', () => {
  it('records permission requests and notifications', async () => {
    const notes = withCore().useNotifications();
    expect(await isPermissionGranted()).toBe(false);
    expect(await requestPermission()).toBe('granted');
    expect(await isPermissionGranted()).toBe(true);
    await sendNotification('File downloaded', 'a.pdf');
    await sendNotification('Title only');
    await sendNotification('File downloaded', 'b.pdf', '/home/u/Downloads/b.pdf');
    expect(notes.shown).toEqual([
      { title: 'File downloaded', body: 'a.pdf' },
      { title: 'Title only' },
      { title: 'File downloaded', body: 'b.pdf', path: '/home/u/Downloads/b.pdf' },
    ]);
  });

  it('answers dialogs from a queue of choices', async () => {
    const fake = withCore();
    const dialogs = fake.useDialogs();
    dialogs.choices.push('/home/u/Downloads');
    expect(await openDialog({ directory: true, multiple: false, title: 'Pick' })).toBe(
      '/home/u/Downloads',
    );
    expect(await saveDialog()).toBeNull();
    await messageDialog({ message: 'Settings file was damaged', kind: 'warning' });
    expect(dialogs.messages).toEqual([{ message: 'Settings file was damaged', kind: 'warning' }]);
    expect(fake.callsOf('dialog.open')).toEqual([
      { directory: true, multiple: false, title: 'Pick' },
    ]);
  });

  it('sizes the window and delivers its events', async () => {
    const fake = withCore();
    const win = fake.useWindow();
    await appWindow.setSize({ width: 420, height: 640 });
    expect(await appWindow.innerSize()).toEqual({ width: 420, height: 640 });
    win.maximized = true;
    expect(await appWindow.isMaximized()).toBe(true);
    await appWindow.unmaximize();
    await appWindow.hide();
    expect([win.maximized, win.visible]).toEqual([false, false]);
    const focus: boolean[] = [];
    const stop = appWindow.onFocusChanged((focused) => focus.push(focused));
    fake.fire('window-focus-changed', { focused: true });
    stop();
    fake.fire('window-focus-changed', { focused: false });
    expect(focus).toEqual([true]);
  });
});
