import { ENGLISH, type Translator } from '../i18n';
import type { WatchSettings } from '../session';
import { shownName } from '../storage';
import type { DownloadFailure, TreeLimit } from '../watch';
import { MAX_SUBFOLDER_DEPTH, MAX_SUBFOLDERS, REFUSED_TITLE, WATCH_FOLDER_ROW } from '../watch';

export function fileCountLine(count: number, tr: Translator = ENGLISH): string {
  return tr.t('monitor.remoteFiles', { count });
}

/**
 * The name a failure row starts with: the file's, or the words for the watch folder on the row of
 * a poll that failed. That row is the one at the watch folder's own path, where no file can be.
 */
export function failureName(
  failure: Pick<DownloadFailure, 'name' | 'path'>,
  settings: Pick<WatchSettings, 'watchFolder'>,
  tr: Translator = ENGLISH,
): string {
  const pollRow = failure.name === WATCH_FOLDER_ROW && failure.path === settings.watchFolder;
  return pollRow ? tr.t('setup.watchFolder') : shownName(failure.name);
}

/** The path is worth a line of its own only when it says more than the name. */
export function showsPath(failure: Pick<DownloadFailure, 'name' | 'path'>): boolean {
  return failure.path !== '' && failure.path !== failure.name;
}

export function formatTime(at: number, tr: Translator = ENGLISH): string {
  return tr.dateTime(at);
}

/** Said once a run, when files that arrived while not watching were not downloaded. */
export function leftAloneLine(count: number, tr: Translator = ENGLISH): string {
  return tr.t('monitor.leftAlone', { count });
}

/** "Paused until 14:05", or with the date when the pause ends on another day. */
export function pauseLine(until: number, tr: Translator = ENGLISH, now: number = Date.now()) {
  const end = new Date(until);
  const sameDay = end.toDateString() === new Date(now).toDateString();
  const time = sameDay ? tr.time(end) : `${tr.date(end)} ${tr.time(end)}`;
  return tr.t('monitor.pausedUntil', { time });
}

export function treeLimitLine(limit: TreeLimit, tr: Translator = ENGLISH): string {
  return limit === 'depth'
    ? tr.t('monitor.treeDepth', { levels: MAX_SUBFOLDER_DEPTH })
    : tr.t('monitor.treeFolders', { count: MAX_SUBFOLDERS });
}

/**
 * A failure row's explanation in the translator's words. A refused name's row is told from its
 * parts, the reason and what to do, since its text joins the two.
 */
export function failureExplanation(
  failure: Pick<DownloadFailure, 'explanation' | 'message' | 'refused' | 'title'>,
  tr: Translator = ENGLISH,
): string {
  if (failure.refused !== true) return tr.shown(failure.explanation);
  const both = failure.title === REFUSED_TITLE.taken;
  return `${tr.shown(failure.message)} ${tr.t(both ? 'refusal.renameBoth' : 'refusal.rename')}`;
}
