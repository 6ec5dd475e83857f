import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { WatchSettings } from '../session';
import type { DownloadFailure, DownloadRecord } from '../watch';
import { MonitorScreen, type MonitorScreenProps } from './MonitorScreen';

const SETTINGS: WatchSettings = {
  watchFolder: '/Storage/Inbox',
  localFolder: '/home/me/In',
  playSound: true,
  showAlerts: false,
  watching: true,
};

const AT = Date.UTC(2026, 11, 14, 9, 30);

function failure(patch: Partial<DownloadFailure>): DownloadFailure {
  return {
    id: 'f1',
    name: 'a.pdf',
    path: '/Storage/Inbox/a.pdf',
    message: 'Download failed (404 Not Found)',
    code: '404',
    title: 'File not found',
    explanation: 'The file is no longer in the watch folder.',
    at: AT,
    ...patch,
  };
}

function renderMonitor(props: Partial<MonitorScreenProps> = {}) {
  const all: MonitorScreenProps = {
    settings: SETTINGS,
    sessionCount: 0,
    remoteFileCount: 0,
    lastDownload: null,
    failures: [],
    onClearFailures: vi.fn(),
    onStop: vi.fn(),
    onEditSettings: vi.fn(),
    ...props,
  };
  return { ...render(<MonitorScreen {...all} />), props: all };
}

describe('MonitorScreen', () => {
  it('shows what is watched, a zero figure, and no download or failure boxes yet', () => {
    renderMonitor({ remoteFileCount: 3 });
    const watching = screen.getByRole('region', { name: 'Watching' });
    expect(within(watching).getByText(/Watch folder:/).parentElement?.textContent).toBe(
      'Watch folder: /Storage/Inbox' + 'Local folder: /home/me/In',
    );
    expect(watching.querySelector('.figure')?.textContent).toBe('0');
    expect(within(watching).getByText('3 files currently in watch folder')).toBeTruthy();
    expect(screen.queryByText(/Last download:/)).toBeNull();
    expect(screen.queryByRole('region', { name: /Failed downloads/ })).toBeNull();
  });

  it('shows the last download with its name in bold', () => {
    const last: DownloadRecord = { name: 'b.txt', path: '/Storage/Inbox/b.txt', at: AT };
    renderMonitor({ sessionCount: 2, lastDownload: last });
    const box = screen.getByText(/Last download:/);
    expect(within(box).getByText('b.txt').tagName).toBe('STRONG');
    expect(box.textContent).toBe(`Last download: b.txt${new Date(AT).toLocaleString()}`);
  });

  it.each([
    ['a path that differs from the name and a code', failure({}), '/Storage/Inbox/a.pdf', '404'],
    ['a path equal to the name', failure({ path: 'a.pdf' }), null, '404'],
    ['an empty path and no code', failure({ path: '', code: null }), null, null],
  ])('draws a row with %s', (_case, row, path, badge) => {
    renderMonitor({ failures: [row] });
    const item = within(screen.getByRole('region', { name: 'Failed downloads (1)' })).getByRole(
      'listitem',
    );
    expect(item.querySelector('.failure__path')?.textContent ?? null).toBe(path);
    expect(item.querySelector('.badge')?.textContent ?? null).toBe(badge);
    expect(within(item).getByText('File not found')).toBeTruthy();
    expect(within(item).getByText('The file is no longer in the watch folder.')).toBeTruthy();
  });

  it('shows the characters that could reorder or break a row as their codes', () => {
    renderMonitor({
      failures: [
        failure({ name: 'invoice\u202efdp.exe', path: '/Storage/Inbox/a\nb\u0085c\u200fd' }),
      ],
    });
    const item = screen.getByRole('listitem');
    expect(item.querySelector('.failure__name')?.textContent).toBe('invoice[U+202E]fdp.exe');
    expect(item.querySelector('.failure__path')?.textContent).toBe(
      '/Storage/Inbox/a[U+000A]b[U+0085]c[U+200F]d',
    );
  });

  it('counts the rows in the heading, keeps their order, and clears them', async () => {
    const { props } = renderMonitor({
      failures: [failure({ id: 'n', name: 'new.pdf' }), failure({ id: 'o', name: 'old.pdf' })],
    });
    const card = screen.getByRole('region', { name: 'Failed downloads (2)' });
    expect(
      within(card)
        .getAllByRole('listitem')
        .map((item) => item.querySelector('strong')?.textContent),
    ).toEqual(['new.pdf', 'old.pdf']);
    await userEvent.click(within(card).getByRole('button', { name: 'Clear' }));
    expect(props.onClearFailures).toHaveBeenCalledOnce();
  });

  it.each([
    [true, false, 'Sound: On · Alerts: Off'],
    [false, true, 'Sound: Off · Alerts: On'],
  ])('with sound %s and alerts %s reads %j', (playSound, showAlerts, line) => {
    renderMonitor({ settings: { ...SETTINGS, playSound, showAlerts } });
    const card = screen.getByRole('region', { name: 'Notification settings' });
    expect(within(card).getByText(/^Sound:/).textContent).toBe(line);
  });

  it('hands both ways out to the shell', async () => {
    const { props } = renderMonitor();
    await userEvent.click(screen.getByRole('button', { name: 'Edit settings' }));
    await userEvent.click(screen.getByRole('button', { name: 'Stop watching' }));
    expect(props.onEditSettings).toHaveBeenCalledOnce();
    expect(props.onStop).toHaveBeenCalledOnce();
  });

  it('lists running downloads with an accessible progress bar, and nothing when none runs', () => {
    const { rerender, props } = renderMonitor({
      transfers: [
        {
          path: '/Storage/Inbox/big.iso',
          name: 'big.iso',
          localPath: '/home/me/In/big.iso',
          received: 12.3e6,
          total: 45e6,
          bytesPerSecond: 8.1e6,
          at: AT,
        },
        {
          path: '/Storage/Inbox/stream.bin',
          name: 'stream.bin',
          localPath: '/home/me/In/stream.bin',
          received: 2e6,
          total: null,
          bytesPerSecond: null,
          at: AT,
        },
      ],
    });
    const list = screen.getByRole('list', { name: 'Downloading' });
    const [known, unknown] = within(list).getAllByRole('progressbar');
    expect(known.getAttribute('aria-label')).toBe('big.iso');
    expect(known.getAttribute('aria-valuenow')).toBe('27');
    expect(known.getAttribute('aria-valuetext')).toBe('12.3 of 45.0 MB · 8.1 MB/s · 5 s left');
    expect(within(list).getByText('12.3 of 45.0 MB · 8.1 MB/s · 5 s left')).toBeTruthy();
    expect(unknown.hasAttribute('aria-valuenow')).toBe(false);
    expect(unknown.getAttribute('aria-valuetext')).toBe('2.0 MB');

    rerender(<MonitorScreen {...props} transfers={[]} />);
    expect(screen.queryByRole('list', { name: 'Downloading' })).toBeNull();
  });
});

describe('what the monitor says about the watch itself', () => {
  it('shows one plain line while the services are out of reach, the client text under Details', async () => {
    const detail =
      'error sending request for url (https://x.invalid/dirs?path=%2F): could not connect';
    renderMonitor({ outage: detail });
    expect(screen.getByText('Cannot reach Corvella — trying again every 5 seconds')).toBeTruthy();
    const text = screen.getByText(detail);
    expect(text.closest('details')?.open).toBe(false);
    await userEvent.click(screen.getByText('Details'));
    expect(text.closest('details')?.open).toBe(true);
    expect(screen.queryByRole('region', { name: /Failed downloads/ })).toBeNull();
  });

  it.each([
    [1, '1 file that arrived while you were away was left alone.'],
    [12, '12 files that arrived while you were away were left alone.'],
  ])('says once that %i file(s) were left alone and offers them', async (count, line) => {
    const onDownloadLeftAlone = vi.fn();
    renderMonitor({ leftAlone: count, onDownloadLeftAlone });
    expect(screen.getByText(line)).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Download them now' }));
    expect(onDownloadLeftAlone).toHaveBeenCalledOnce();
  });

  it.each([
    ['depth', /more than 8 levels below/],
    ['folders', /Only the first 500 subfolders/],
  ] as const)('tells of the %s limit', (limit, text) => {
    renderMonitor({ treeLimit: limit });
    expect(screen.getByRole('note').textContent).toMatch(text);
  });

  it('says none of it when all is well', () => {
    renderMonitor();
    expect(screen.queryByText(/Cannot reach/)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Download them now' })).toBeNull();
    expect(screen.queryByRole('note')).toBeNull();
  });
});

describe('recent downloads on the monitor', () => {
  const items = [
    {
      name: 'b.pdf',
      path: '/Storage/Inbox/b.pdf',
      localPath: '/home/me/In/b.pdf',
      size: 1500,
      at: AT,
      localCopyPath: '/home/me/In/b (kept).pdf',
    },
    {
      name: 'a.pdf',
      path: '/Storage/Inbox/a.pdf',
      localPath: '/home/me/In/a.pdf',
      size: 12,
      at: AT,
    },
  ];

  function renderRecent() {
    const recent = {
      items,
      onOpen: vi.fn(() => Promise.resolve(null)),
      onShow: vi.fn(() => Promise.resolve(null)),
      onOpenFolder: vi.fn(() => Promise.resolve(null)),
    };
    renderMonitor({ recent, todayCount: 7, sessionCount: 2 });
    return recent;
  }

  it('lists the files newest first with size, time and the kept copy, and counts today', () => {
    renderRecent();
    const list = screen.getByRole('list', { name: 'Recent downloads' });
    const rows = within(list).getAllByRole('listitem');
    expect(rows.map((row) => row.querySelector('strong')?.textContent)).toEqual(['b.pdf', 'a.pdf']);
    expect(rows[0]?.textContent).toContain('1.5 KB');
    expect(rows[0]?.textContent).toContain('kept as b (kept).pdf');
    expect(rows[1]?.textContent).toContain('12 bytes');
    expect(rows[1]?.textContent).not.toContain('kept as');
    expect(screen.getByText('7').getAttribute('class')).toBe('figure');
    expect(screen.getByText('Files downloaded today')).toBeTruthy();
  });

  it.each([
    ['Open a.pdf', 'onOpen', '/home/me/In/a.pdf'],
    ['Show b.pdf in folder', 'onShow', '/home/me/In/b.pdf'],
  ] as const)('"%s" hands on the local path', async (button, handler, path) => {
    const recent = renderRecent();
    await userEvent.click(screen.getByRole('button', { name: button }));
    expect(recent[handler]).toHaveBeenCalledWith(path);
  });

  it('opens the local folder, and says why when the desktop cannot', async () => {
    const recent = renderRecent();
    recent.onOpenFolder.mockRejectedValueOnce(new Error('Path is outside the local folder'));
    await userEvent.click(screen.getByRole('button', { name: 'Open local folder' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Path is outside the local folder');
  });

  it('says when nothing has arrived yet', () => {
    renderMonitor({
      recent: { items: [], onOpen: vi.fn(), onShow: vi.fn(), onOpenFolder: vi.fn() },
    });
    expect(screen.getByText('No files have arrived yet.')).toBeTruthy();
  });
});
