import { EMPTY_RECENT_LOG, type RecentLog, type Session, type WatchSettings } from '../session';
import type { DownloadFailure, DownloadRecord, Transfer, TreeLimit } from '../watch';

export type ShellScreen = 'login' | 'setup' | 'monitor';

export interface ShellState {
  screen: ShellScreen;
  loading: boolean;
  session: Session | null;
  settings: WatchSettings | null;
  sessionCount: number;
  remoteFileCount: number;
  lastDownload: DownloadRecord | null;
  failures: DownloadFailure[];
  /** Downloads running now. */
  transfers: readonly Transfer[];
  loginError: string | null;
  /** Told once, on the first screen after loading. */
  notice: string | null;
  /** The session is kept while the backend cannot be reached; renewals are retried. */
  waitingForNetwork: boolean;
  /** The last status change worth telling a screen reader. */
  announcement: string;
  /** While watching, the services cannot be reached: the client's own text. */
  outage: string | null;
  /** A limit kept some subfolders from being watched. */
  treeLimit: TreeLimit | null;
  /** Files that arrived while not watching and were left alone at this start. */
  leftAlone: number;
  /** The last files that arrived and the day's count, kept across restarts. */
  recent: RecentLog;
  /** Watching is paused from the tray until then. */
  pausedUntil: number | null;
}

export const INITIAL_STATE: ShellState = {
  screen: 'login',
  loading: true,
  session: null,
  settings: null,
  sessionCount: 0,
  remoteFileCount: 0,
  lastDownload: null,
  failures: [],
  transfers: [],
  loginError: null,
  notice: null,
  waitingForNetwork: false,
  announcement: '',
  outage: null,
  treeLimit: null,
  leftAlone: 0,
  recent: EMPTY_RECENT_LOG,
  pausedUntil: null,
};

/** What a run of watching said about itself, which ends with it; empty when it said nothing. */
export function endedRun(state: ShellState): Partial<ShellState> {
  const { transfers, outage, treeLimit, leftAlone } = state;
  if (transfers.length === 0 && outage === null && treeLimit === null && leftAlone === 0) return {};
  return { transfers: [], outage: null, treeLimit: null, leftAlone: 0 };
}
