import { memo } from 'react';
import { useTranslator } from '../i18n';
import type { WatchSettings } from '../session';
import { shownName } from '../storage';
import {
  HEARTBEAT_INTERVAL_MS,
  outageLine,
  percentDone,
  transferLabel,
  type DownloadFailure,
  type DownloadRecord,
  type Transfer,
  type TreeLimit,
} from '../watch';
import {
  failureExplanation,
  failureName,
  fileCountLine,
  formatTime,
  leftAloneLine,
  pauseLine,
  showsPath,
  treeLimitLine,
} from './monitor-text';
import { RecentDownloads, type RecentDownloadsProps } from './RecentDownloads';

export interface MonitorScreenProps {
  settings: WatchSettings;
  sessionCount: number;
  remoteFileCount: number;
  lastDownload: DownloadRecord | null;
  failures: readonly DownloadFailure[];
  /** Downloads running now; nothing is shown when there are none. */
  transfers?: readonly Transfer[];
  /** The services cannot be reached: the client's own text, shown on request. */
  outage?: string | null;
  treeLimit?: TreeLimit | null;
  /** Files left alone at the start of this run. */
  leftAlone?: number;
  onDownloadLeftAlone?: () => void;
  onClearFailures: () => void;
  onStop: () => void;
  onEditSettings: () => void;
  /** Files that arrived, newest first; the list is left out without these. */
  recent?: RecentDownloadsProps;
  /** Files downloaded today (local date); the session's count stands in without it. */
  todayCount?: number;
  /** Watching is paused from the tray until then. */
  pausedUntil?: number | null;
}

// Drawn again only when a prop changes: a poll that changes nothing redraws nothing.
export const MonitorScreen = memo(function MonitorScreen({
  settings,
  sessionCount,
  remoteFileCount,
  lastDownload,
  failures,
  transfers = [],
  outage = null,
  treeLimit = null,
  leftAlone = 0,
  onDownloadLeftAlone,
  onClearFailures,
  onStop,
  onEditSettings,
  recent,
  todayCount,
  pausedUntil = null,
}: MonitorScreenProps) {
  const tr = useTranslator();
  return (
    <div className="screen monitor">
      <div className="screen__body monitor__body">
        <section className="card" aria-labelledby="watching-heading">
          <h2 id="watching-heading" className="card__heading">
            {tr.t('monitor.watching')}
          </h2>
          <p className="path-box">
            <strong>{tr.t('monitor.watchFolder')}</strong> {String(settings.watchFolder)}
            <br />
            <strong>{tr.t('monitor.localFolder')}</strong> {String(settings.localFolder)}
          </p>
          <p className="figure" aria-describedby="count-caption">
            {tr.number(todayCount ?? sessionCount)}
          </p>
          <p id="count-caption" className="muted">
            {tr.t(todayCount === undefined ? 'monitor.countSession' : 'monitor.countToday')}
          </p>
          {pausedUntil !== null && (
            <p className="muted pause-line" role="status">
              {pauseLine(pausedUntil, tr)}
            </p>
          )}
          <p className="muted">{fileCountLine(remoteFileCount, tr)}</p>
          {treeLimit !== null && (
            <p className="notice-line" role="note">
              {treeLimitLine(treeLimit, tr)}
            </p>
          )}
        </section>
        {outage !== null && (
          <div className="outage" role="status">
            <p className="outage__line">{outageLine(HEARTBEAT_INTERVAL_MS, tr)}</p>
            <details className="outage__details">
              <summary>{tr.t('monitor.details')}</summary>
              <p className="outage__text">{tr.shown(outage)}</p>
            </details>
          </div>
        )}
        {leftAlone > 0 && (
          <div className="left-alone" role="status">
            <p>{leftAloneLine(leftAlone, tr)}</p>
            {onDownloadLeftAlone !== undefined && (
              <button
                className="button button--secondary button--small"
                type="button"
                onClick={onDownloadLeftAlone}
              >
                {tr.t('monitor.downloadThem')}
              </button>
            )}
          </div>
        )}
        {transfers.length > 0 && (
          <ul className="transfers" aria-label={tr.t('monitor.downloading')}>
            {transfers.map((transfer) => {
              const percent = percentDone(transfer);
              const label = transferLabel(transfer, tr);
              const labelId = `transfer-${transfer.path}`;
              return (
                <li key={transfer.path} className="transfer">
                  <strong className="transfer__name">{transfer.name}</strong>
                  <div
                    className="transfer__bar"
                    role="progressbar"
                    aria-label={transfer.name}
                    aria-describedby={labelId}
                    aria-valuemin={0}
                    aria-valuemax={100}
                    aria-valuenow={percent ?? undefined}
                    aria-valuetext={label}
                  >
                    <div
                      className={
                        percent === null
                          ? 'transfer__fill transfer__fill--unknown'
                          : 'transfer__fill'
                      }
                      style={percent === null ? undefined : { width: `${percent}%` }}
                    />
                  </div>
                  <span id={labelId} className="muted transfer__label">
                    {label}
                  </span>
                </li>
              );
            })}
          </ul>
        )}
        {lastDownload !== null && (
          <div className="success-box" role="status">
            {tr.t('monitor.lastDownload')} <strong>{lastDownload.name}</strong>
            <br />
            <span className="muted">{formatTime(lastDownload.at, tr)}</span>
          </div>
        )}
        {failures.length > 0 && (
          <section className="card" aria-labelledby="failures-heading">
            <div className="card__header">
              <h2 id="failures-heading" className="card__heading">
                {tr.t('monitor.failedHeading', { count: failures.length })}
              </h2>
              <button
                className="button button--secondary button--small"
                type="button"
                onClick={onClearFailures}
              >
                {tr.t('monitor.clear')}
              </button>
            </div>
            <ul className="failures" aria-labelledby="failures-heading">
              {failures.map((failure) => (
                <li key={failure.id} className="failure">
                  <div className="failure__title">
                    <strong className="failure__name">{failureName(failure, settings, tr)}</strong>
                    <span className="muted failure__time">{formatTime(failure.at, tr)}</span>
                  </div>
                  {showsPath(failure) && (
                    <div className="muted failure__path">{shownName(failure.path)}</div>
                  )}
                  <div className="failure__summary">
                    {failure.code !== null && failure.code !== '' && (
                      <span className="badge">{failure.code}</span>
                    )}
                    <span className="failure__heading">{tr.shown(failure.title)}</span>
                  </div>
                  <p className="failure__explanation">{failureExplanation(failure, tr)}</p>
                </li>
              ))}
            </ul>
          </section>
        )}
        {recent !== undefined && <RecentDownloads {...recent} />}
        <section className="card" aria-labelledby="alerts-heading">
          <h2 id="alerts-heading" className="card__heading">
            {tr.t('monitor.alertsHeading')}
          </h2>
          <p className="muted">
            {tr.t('monitor.alertsLine', {
              sound: settings.playSound === true ? 'on' : 'off',
              alerts: settings.showAlerts === true ? 'on' : 'off',
            })}
          </p>
        </section>
      </div>
      <div className="screen__footer button-row">
        <button className="button button--secondary" type="button" onClick={onEditSettings}>
          {tr.t('monitor.editSettings')}
        </button>
        <button className="button button--danger" type="button" onClick={onStop}>
          {tr.t('monitor.stop')}
        </button>
      </div>
    </div>
  );
});
