// SPDX-License-Identifier: MIT
// What the program shows on the desktop, read the way a desktop reads it: the tray menu over the
// session bus (com.canonical.dbusmenu) and the notifications that dunst has shown.
import { busCall, run } from './bus.mjs';

const itemPath = '/org/ayatana/NotificationItem/com_corvella_autodownload';

/** Calls a method of the tray menu (com.canonical.dbusmenu). */
function menuCall(owner, method, ...args) {
  return busCall(owner, `${itemPath}/Menu`, `com.canonical.dbusmenu.${method}`, ...args);
}

const titleProperty = ['org.kde.StatusNotifierItem', 'Title'];

async function exportsTrayItem(owner) {
  const command = ['introspect', '--session', '--dest', owner];
  try {
    const { stdout } = await run('gdbus', [
      ...command,
      '--object-path',
      '/org/ayatana/NotificationItem',
    ]);
    return stdout.includes('node com_corvella_autodownload');
  } catch {
    return false; // a peer that exports nothing there
  }
}

/** The unique bus name of the process that exports the tray item, once it does. */
export async function findTrayOwner({ timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const bus = 'org.freedesktop.DBus';
    const names = await busCall(bus, '/org/freedesktop/DBus', `${bus}.ListNames`);
    for (const name of names.match(/':[0-9.]+'/g) ?? []) {
      const owner = name.slice(1, -1);
      if (await exportsTrayItem(owner)) return owner;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error('no process exports the tray item');
}

/** Undoes GVariant text quoting of a string: \' \" \\ and \uXXXX escapes. */
function unquote(text) {
  return text.replace(/\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)/g, (_, escaped) =>
    escaped.length > 1 ? String.fromCodePoint(parseInt(escaped.slice(1), 16)) : escaped,
  );
}

/**
 * The tray menu's entries, top to bottom: { id, label, enabled, separator }.
 * Parses gdbus's text form of GetLayout's answer, which is enough for our flat menu.
 */
export async function readTrayMenu(owner) {
  const layout = await menuCall(owner, 'GetLayout', '0', '-1', '[]');
  const entries = [];
  const child = /<\((\d+), \{(.*?)\}, @av \[\]\)>/g;
  for (const [, id, properties] of layout.matchAll(child)) {
    const label = /'label': <'((?:[^'\\]|\\.)*)'>/.exec(properties);
    entries.push({
      id: Number(id),
      label: label ? unquote(label[1]) : '',
      enabled: !/'enabled': <false>/.test(properties),
      separator: /'type': <'separator'>/.test(properties),
    });
  }
  return entries;
}

/** The tray menu's status line, its first entry: "Downloader: Active" and the like. */
export async function trayStatusLabel() {
  const [status] = await readTrayMenu(await findTrayOwner());
  return status.label;
}

/** Clicks a tray menu entry as a desktop's panel does. */
export async function clickTrayEntry(owner, id) {
  await menuCall(owner, 'Event', String(id), 'clicked', '<0>', '0');
}

/** Tells the program that its tray menu is about to open, as a panel does on a click. */
export async function openTrayMenu(owner) {
  await menuCall(owner, 'AboutToShow', '0');
}

/** The tray item's title, which panels show as its tooltip. */
export async function readTrayTitle(owner) {
  const answer = await busCall(
    owner,
    itemPath,
    'org.freedesktop.DBus.Properties.Get',
    ...titleProperty,
  );
  const title = /^\(<'((?:[^'\\]|\\.)*)'>,\)$/.exec(answer);
  return title ? unquote(title[1]) : answer;
}

/** The tray item's icon name; where the theme lacks it, a built-in image of that name in IconThemePath. */
export async function readTrayIconName(owner) {
  const answer = await busCall(owner, itemPath, 'org.freedesktop.DBus.Properties.Get', titleProperty[0], 'IconName');
  const name = /^\(<'((?:[^'\\]|\\.)*)'>,\)$/.exec(answer);
  return name ? unquote(name[1]) : answer;
}

/** Every notification dunst has shown, as { summary, body }; open ones are closed first. */
export async function shownNotifications() {
  await run('dunstctl', ['close-all']);
  const { stdout } = await run('dunstctl', ['history']);
  const history = JSON.parse(stdout);
  return (history.data[0] ?? []).map((entry) => ({
    summary: entry.summary.data,
    body: entry.body.data,
  }));
}
