import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../app/App';
import { FakeWorld, worldScreenFrom, type WorldScreen } from './fake-world';

// The world must keep working for a contributor as the page and the core's contract change: the
// real shell, engine and screens run against it here, as they do in the browser.

let world: FakeWorld | undefined;

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
});

afterEach(() => {
  world?.stop();
  world = undefined;
  vi.useRealTimers();
  delete document.documentElement.dataset.ready;
});

function start(screenName: WorldScreen): FakeWorld {
  world = new FakeWorld({ screen: screenName, uploadEveryMs: 0, log: () => undefined }).install();
  render(<App />);
  return world;
}

const heartbeats = (seconds: number) => act(() => vi.advanceTimersByTimeAsync(seconds * 1_000));

describe('the fake world', () => {
  it.each([
    ['', 'monitor'],
    ['?screen=setup', 'setup'],
    ['?screen=login', 'login'],
    ['?screen=nowhere', 'monitor'],
  ] as const)('reads the start screen from "%s"', (search, expected) => {
    expect(worldScreenFrom(search)).toBe(expected);
  });

  it.each([
    ['monitor', 'Watching'],
    ['setup', 'Watch folder'],
    ['login', 'Log in'],
  ] as const)('restores the %s screen from what it stored', async (screenName, heading) => {
    start(screenName);
    expect(await screen.findByRole('heading', { name: heading })).toBeTruthy();
  });

  it('shows an upload downloaded on the monitor, with the sound and the notification', async () => {
    const running = start('monitor');
    await screen.findByRole('heading', { name: 'Watching' });
    await waitFor(() => expect(running.core.callsOf('start_watch_heartbeat')).toHaveLength(1));

    const name = running.uploadNext();
    // Seen at the next beat, the same size at the one after: then it is fetched.
    await heartbeats(10);
    expect(await screen.findByRole('list', { name: 'Downloading' })).toBeTruthy();
    await heartbeats(3);
    // Named as the last download and in the list of recent ones.
    const named = await screen.findAllByText(name);
    expect(named.map((node) => node.closest('[role="status"]')?.textContent ?? '')).toEqual(
      expect.arrayContaining([expect.stringContaining('Last download')]),
    );
    expect(
      within(screen.getByRole('list', { name: 'Recent downloads' })).getByText(name),
    ).toBeTruthy();
    expect(running.downloaded).toEqual([`/home/you/Downloads/Corvella/${name}`]);
    // Alerts of one burst of downloads go out together, a moment after the last.
    await heartbeats(3);
    expect(running.sounds).toBe(1);
    expect(running.notifications).toEqual(['File downloaded']);
  });

  it('shows a failed download as a failure row', async () => {
    const running = start('monitor');
    await screen.findByRole('heading', { name: 'Watching' });
    await waitFor(() => expect(running.core.callsOf('start_watch_heartbeat')).toHaveLength(1));

    running.failNextDownload('Permission denied: /home/you/Downloads/Corvella');
    const name = running.uploadNext();
    await heartbeats(13);
    const rows = await screen.findByRole('list', { name: /failed/i });
    expect(within(rows).getByText(name)).toBeTruthy();
    expect(running.downloaded).toEqual([]);
  });

  it('lists the storage on the setup screen and starts watching from there', async () => {
    start('setup');
    expect(await screen.findByText('Projects')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Start watching' }));
    expect(await screen.findByRole('heading', { name: 'Watching' })).toBeTruthy();
  });
});
