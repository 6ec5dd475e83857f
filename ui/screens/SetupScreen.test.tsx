import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Session, WatchSettings } from '../session';
import { FOLDER_NAME_TEXT, type RemoteEntry } from '../storage';
import { SetupScreen, type SetupServices } from './SetupScreen';
import { testSession } from '../test-fixtures';

const SESSION: Session = testSession();

const SETTINGS: WatchSettings = {
  watchFolder: '/Storage',
  localFolder: '/home/me/Downloads',
  playSound: true,
  showAlerts: false,
  watching: false,
};

const dir = (path: string): RemoteEntry => ({
  name: path.slice(path.lastIndexOf('/') + 1),
  path,
  size: -1,
});

/** A storage of folders: each path lists the folders below it. */
let folders: Map<string, string[]>;
let services: { [K in keyof SetupServices]: ReturnType<typeof vi.fn> } & SetupServices;
let onSave: ReturnType<typeof vi.fn<(settings: WatchSettings) => Promise<void>>>;
let onStart: ReturnType<typeof vi.fn<(settings: WatchSettings) => Promise<void>>>;

beforeEach(() => {
  folders = new Map([
    ['/Storage', ['/Storage/Inbox', '/Storage/Archive']],
    ['/Storage/Inbox', []],
    ['/Storage/Archive', ['/Storage/Archive/2024']],
  ]);
  services = {
    listFolder: vi.fn((_session: Session, path: string) => {
      const below = folders.get(path);
      if (below === undefined) return Promise.reject(new Error(`Listing failed (404) for ${path}`));
      return Promise.resolve([
        ...below.map(dir),
        { name: 'file.txt', path: `${path}/file.txt`, size: 4 },
      ]);
    }),
    createFolder: vi.fn((_session: Session, path: string) => {
      const parent = path.slice(0, path.lastIndexOf('/'));
      folders.set(parent, [...(folders.get(parent) ?? []), path]);
      folders.set(path, []);
      return Promise.resolve();
    }),
    chooseFolder: vi.fn(() => Promise.resolve<string | null>(null)),
  };
  onSave = vi.fn(() => Promise.resolve());
  onStart = vi.fn(() => Promise.resolve());
});

function renderSetup(settings: WatchSettings = SETTINGS, session: Session = SESSION) {
  const props = { settings, onSave, onStart, services };
  const view = render(<SetupScreen session={session} {...props} />);
  return {
    ...view,
    rerenderWith: (next: Session) => view.rerender(<SetupScreen session={next} {...props} />),
  };
}

const item = (name: string) => screen.getByRole('treeitem', { name });
// The chevron is for the pointer only; keyboards use the arrow keys.
const toggleOf = (name: string) => item(name).querySelector<HTMLElement>('.tree__toggle')!;
const selected = () => screen.getByText('Selected:').parentElement!.textContent;

async function opened() {
  await screen.findByRole('treeitem', { name: 'Archive' });
}

describe('SetupScreen, folder tree', () => {
  it('lists the root at opening, folders only, sorted', async () => {
    renderSetup();
    await opened();
    const names = within(screen.getByRole('tree', { name: 'Storage folders' }))
      .getAllByRole('treeitem')
      .map((row) => row.textContent);
    expect(names).toEqual(['Storage', 'Archive', 'Inbox']);
    expect(item('Storage').getAttribute('aria-expanded')).toBe('true');
    expect(item('Archive').getAttribute('aria-expanded')).toBe('false');
    expect(item('Archive').getAttribute('aria-level')).toBe('2');
  });

  it('shows "No subfolders" under an empty folder and hides its toggle', async () => {
    renderSetup();
    await opened();
    await userEvent.click(toggleOf('Inbox'));
    expect(await screen.findByText('No subfolders')).toBeTruthy();
    expect(toggleOf('Inbox').className).toContain('tree__toggle--hidden');
    expect(item('Inbox').hasAttribute('aria-expanded')).toBe(false);
    expect(toggleOf('Archive').className).not.toContain('tree__toggle--hidden');
  });

  it('expands, collapses and expands again without listing twice', async () => {
    renderSetup();
    await opened();
    const toggle = () => within(item('Archive')).getByRole('button');
    expect(toggle().getAttribute('aria-label')).toBe('Expand folder');
    await userEvent.click(toggle());
    expect(await screen.findByRole('treeitem', { name: '2024' })).toBeTruthy();
    expect(toggle().getAttribute('aria-label')).toBe('Collapse folder');
    await userEvent.click(toggle());
    expect(screen.queryByRole('treeitem', { name: '2024' })).toBeNull();
    expect(toggle().getAttribute('aria-label')).toBe('Expand folder');
    await userEvent.click(toggleOf('Archive'));
    expect(screen.getByRole('treeitem', { name: '2024' })).toBeTruthy();
    expect(
      services.listFolder.mock.calls.filter(([, path]) => path === '/Storage/Archive'),
    ).toHaveLength(1);
  });

  it('shows a failed listing above the tree and lets the folder be expanded again', async () => {
    folders.delete('/Storage/Inbox');
    renderSetup();
    await opened();
    await userEvent.click(toggleOf('Inbox'));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Listing failed (404) for /Storage/Inbox',
    );
    folders.set('/Storage/Inbox', []);
    await userEvent.click(toggleOf('Inbox'));
    await userEvent.click(toggleOf('Inbox'));
    expect(await screen.findByText('No subfolders')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('creates under the folder the user clicked, then selects it and expands its parent', async () => {
    renderSetup();
    await opened();
    await userEvent.click(screen.getByRole('treeitem', { name: 'Inbox' }));
    expect(selected()).toBe('Selected: /Storage/Inbox');
    await userEvent.type(screen.getByPlaceholderText('New subfolder name'), '  Scans ');
    await userEvent.click(screen.getByRole('button', { name: 'Create in selected folder' }));
    expect(services.createFolder).toHaveBeenCalledWith(SESSION, '/Storage/Inbox/Scans');
    expect(await screen.findByRole('treeitem', { name: 'Scans' })).toBeTruthy();
    expect(selected()).toBe('Selected: /Storage/Inbox/Scans');
    expect(item('Inbox').getAttribute('aria-expanded')).toBe('true');
    expect(screen.getByPlaceholderText('New subfolder name')).toHaveProperty('value', '');

    await userEvent.click(screen.getByRole('button', { name: 'Start watching' }));
    expect(onStart).toHaveBeenCalledWith({
      ...SETTINGS,
      watchFolder: '/Storage/Inbox/Scans',
      watching: true,
    });
  });

  it('shows a failed creation', async () => {
    services.createFolder.mockRejectedValueOnce('refused');
    renderSetup();
    await opened();
    await userEvent.type(screen.getByPlaceholderText('New subfolder name'), 'x');
    await userEvent.click(screen.getByRole('button', { name: 'Create in selected folder' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Failed to create folder');
  });

  it.each([
    ['', FOLDER_NAME_TEXT.empty],
    ['   ', FOLDER_NAME_TEXT.empty],
    ['..', FOLDER_NAME_TEXT.dots],
    ['../../../etc', FOLDER_NAME_TEXT.separator],
    ['a\\b', FOLDER_NAME_TEXT.separator],
    ['x'.repeat(256), FOLDER_NAME_TEXT.tooLong],
  ])('refuses the name %j inline, sends nothing, and clears once fixed', async (name, problem) => {
    renderSetup();
    await opened();
    const field = screen.getByPlaceholderText('New subfolder name');
    if (name !== '') {
      await userEvent.click(field);
      await userEvent.paste(name);
    }
    await userEvent.click(screen.getByRole('button', { name: 'Create in selected folder' }));
    expect(screen.getByRole('alert').textContent).toBe(problem);
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(services.createFolder).not.toHaveBeenCalled();
    await userEvent.clear(field);
    await userEvent.paste('Scans');
    expect(screen.queryByRole('alert')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Create in selected folder' }));
    expect(services.createFolder).toHaveBeenCalledWith(SESSION, '/Storage/Scans');
  });

  it('starts over at the root when the storage account changes', async () => {
    const view = renderSetup({ ...SETTINGS, watchFolder: '/Storage/Archive' });
    await opened();
    await userEvent.click(toggleOf('Archive'));
    await screen.findByRole('treeitem', { name: '2024' });
    folders.set('/Storage', ['/Storage/Other']);
    view.rerenderWith({ ...SESSION, username: 'someone-else' });
    expect(await screen.findByRole('treeitem', { name: 'Other' })).toBeTruthy();
    expect(screen.queryByRole('treeitem', { name: '2024' })).toBeNull();
    // The target returned to the root, whatever is shown as selected.
    await userEvent.type(screen.getByPlaceholderText('New subfolder name'), 'New');
    await userEvent.click(screen.getByRole('button', { name: 'Create in selected folder' }));
    expect(services.createFolder).toHaveBeenCalledWith(expect.anything(), '/Storage/New');
  });
});

describe('SetupScreen, folder tree by keyboard', () => {
  it('is one tab stop that moves, opens, enters, closes and chooses with the keys', async () => {
    const user = userEvent.setup();
    renderSetup();
    await opened();
    await user.tab();
    expect(document.activeElement).toBe(item('Storage'));
    await user.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(item('Archive'));
    await user.keyboard('{ArrowRight}');
    await screen.findByRole('treeitem', { name: '2024' });
    await user.keyboard('{ArrowRight}');
    expect(document.activeElement).toBe(item('2024'));
    await user.keyboard('{Enter}');
    expect(selected()).toBe('Selected: /Storage/Archive/2024');
    expect(item('2024').getAttribute('aria-selected')).toBe('true');
    await user.keyboard('{ArrowLeft}');
    expect(document.activeElement).toBe(item('Archive'));
    await user.keyboard('{ArrowLeft}');
    expect(screen.queryByRole('treeitem', { name: '2024' })).toBeNull();
    await user.keyboard('{End}');
    expect(document.activeElement).toBe(item('Inbox'));
    await user.keyboard('{Home}');
    expect(document.activeElement).toBe(item('Storage'));
    await user.keyboard('i');
    expect(document.activeElement).toBe(item('Inbox'));
    await user.keyboard(' ');
    expect(selected()).toBe('Selected: /Storage/Inbox');
  }, 20_000);
});

describe('SetupScreen, settings', () => {
  it.each(['/elsewhere', '/Storage/../etc', '/Storage/Inbox/../../..'])(
    'puts the watch folder %j, outside the storage, back to the root',
    async (watchFolder) => {
      renderSetup({ ...SETTINGS, watchFolder });
      await opened();
      expect(selected()).toBe('Selected: /Storage');
      await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
      expect(onSave).toHaveBeenCalledWith({ ...SETTINGS, watchFolder: '/Storage' });
    },
  );

  it('keeps a watch folder in the storage in its normal form', async () => {
    renderSetup({ ...SETTINGS, watchFolder: '/Storage/./Archive/2024/..//' });
    await opened();
    expect(selected()).toBe('Selected: /Storage/Archive');
  });

  it('refuses to start without a local folder and saves nothing', async () => {
    renderSetup({ ...SETTINGS, localFolder: '' });
    await opened();
    expect(screen.getByText('No folder selected')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Start watching' }));
    expect(screen.getByRole('alert').textContent).toBe('Choose a local destination folder');
    expect(onStart).not.toHaveBeenCalled();
    expect(onSave).not.toHaveBeenCalled();
  });

  it('drops a validation error once its cause is fixed', async () => {
    renderSetup({ ...SETTINGS, localFolder: '' });
    await opened();
    await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
    expect(screen.getByRole('alert').textContent).toBe('Choose a local destination folder');
    services.chooseFolder.mockResolvedValueOnce('/home/me/In');
    await userEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    await screen.findByText('/home/me/In');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('confirms a save until the settings change, and never beside an error', async () => {
    renderSetup();
    await opened();
    await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
    expect((await screen.findByRole('status')).textContent).toBe('Saved');
    await userEvent.click(
      screen.getByRole('checkbox', { name: 'Play sound when a file is downloaded' }),
    );
    expect(screen.queryByRole('status')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
    await screen.findByRole('status');
    onSave.mockRejectedValueOnce(new Error('disk full'));
    await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
    expect((await screen.findByRole('alert')).textContent).toBe('disk full');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('takes the chosen local folder and keeps it when the chooser is cancelled', async () => {
    renderSetup({ ...SETTINGS, localFolder: '' });
    await opened();
    services.chooseFolder.mockResolvedValueOnce('/home/me/In').mockResolvedValueOnce(null);
    await userEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    expect(await screen.findByText('/home/me/In')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Choose folder' }));
    expect(screen.getByText('/home/me/In')).toBeTruthy();
    expect(services.chooseFolder).toHaveBeenCalledWith('Choose local destination folder');
  });

  it('edits the alert choices on its own copy', async () => {
    renderSetup();
    await opened();
    await userEvent.click(
      screen.getByRole('checkbox', { name: 'Play sound when a file is downloaded' }),
    );
    await userEvent.click(
      screen.getByRole('checkbox', { name: 'Show alert when a file is downloaded' }),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
    expect(onSave).toHaveBeenCalledWith({ ...SETTINGS, playSound: false, showAlerts: true });
  });

  it('"Start when I log in" shows the core\'s state and applies a change at once', async () => {
    let enabled = false;
    const set = vi.fn((next: boolean) => {
      enabled = next;
      return Promise.resolve(enabled);
    });
    const control = { read: () => Promise.resolve(enabled), set };
    Object.assign(services, { startAtLogin: control });
    renderSetup();
    await opened();
    const box = await screen.findByRole('checkbox', { name: 'Start when I log in' });
    await waitFor(() => expect(box).toHaveProperty('disabled', false));
    expect(box).toHaveProperty('checked', false);
    // It belongs to the program as a whole, not to the alerts.
    expect(box.closest('fieldset')?.querySelector('legend')?.textContent).toBe('General');
    await userEvent.click(box);
    expect(set).toHaveBeenLastCalledWith(true);
    expect(box).toHaveProperty('checked', true);
    expect(onSave).not.toHaveBeenCalled();

    // A change the core refuses is undone and said.
    set.mockRejectedValueOnce(new Error('Permission denied (os error 13)'));
    await userEvent.click(box);
    expect((await screen.findByRole('alert')).textContent).toBe('Permission denied (os error 13)');
    expect(box).toHaveProperty('checked', true);
  });

  it.each([
    ['Also download files that arrived while I was away', 'catchUp'],
    ['Include subfolders', 'includeSubfolders'],
  ])('offers "%s", off unless chosen', async (label, member) => {
    renderSetup();
    await opened();
    const box = screen.getByRole('checkbox', { name: label });
    expect((box as HTMLInputElement).checked).toBe(false);
    await userEvent.click(box);
    await userEvent.click(screen.getByRole('button', { name: 'Save settings' }));
    expect(onSave).toHaveBeenCalledWith({ ...SETTINGS, [member]: true });
  });

  it.each([
    ['Save settings', new Error('disk full'), 'disk full'],
    ['Save settings', 'bare text', 'Failed to save settings'],
    ['Start watching', new Error(''), 'Failed to start watching'],
  ])('"%s" failing shows its message or the fallback', async (button, failure, shown) => {
    onSave.mockRejectedValue(failure);
    onStart.mockRejectedValue(failure);
    renderSetup();
    await opened();
    await userEvent.click(screen.getByRole('button', { name: button }));
    expect(screen.getByRole('alert').textContent).toBe(shown);
    expect(screen.getByRole('button', { name: button })).toHaveProperty('disabled', false);
  });

  it('reads "Starting…" with both buttons disabled while a start is under way', async () => {
    let finish: () => void = () => undefined;
    onStart.mockReturnValue(
      new Promise<void>((resolve) => {
        finish = resolve;
      }),
    );
    renderSetup();
    await opened();
    await userEvent.click(screen.getByRole('button', { name: 'Start watching' }));
    expect(screen.getByRole('button', { name: 'Starting…' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Save settings' })).toHaveProperty('disabled', true);
    finish();
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Start watching' })).toHaveProperty(
        'disabled',
        false,
      ),
    );
  });
});
