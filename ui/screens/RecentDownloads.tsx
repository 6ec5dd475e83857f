import { memo, useState } from 'react';
import { useTranslator } from '../i18n';
import { formatSize, type RecentDownload } from '../session';
import { formatTime } from './monitor-text';

export interface RecentDownloadsProps {
  items: readonly RecentDownload[];
  /** Each answers when the desktop has taken the path, or fails with the reason. */
  onOpen: (path: string) => Promise<unknown>;
  onShow: (path: string) => Promise<unknown>;
  onOpenFolder: () => Promise<unknown>;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/**
 * The files that arrived, newest first, each with a way to it on the desktop. Not drawn again
 * while only the running downloads' progress moves above it.
 */
export const RecentDownloads = memo(function RecentDownloads({
  items,
  onOpen,
  onShow,
  onOpenFolder,
}: RecentDownloadsProps) {
  const tr = useTranslator();
  const [error, setError] = useState<string | null>(null);
  const run = (action: () => Promise<unknown>) => {
    setError(null);
    action().catch((failure: unknown) => {
      setError(failure instanceof Error ? failure.message : String(failure));
    });
  };
  return (
    <section className="card recent" aria-labelledby="recent-heading">
      <div className="card__header">
        <h2 id="recent-heading" className="card__heading">
          {tr.t('recent.heading')}
        </h2>
        <button
          className="button button--secondary button--small"
          type="button"
          onClick={() => run(onOpenFolder)}
        >
          {tr.t('recent.openFolder')}
        </button>
      </div>
      {error !== null && (
        <div className="error-box" role="alert">
          {tr.shown(error)}
        </div>
      )}
      {items.length === 0 ? (
        <p className="muted">{tr.t('recent.none')}</p>
      ) : (
        <ul className="recent__list" aria-labelledby="recent-heading">
          {items.map((item) => (
            <li key={`${item.localPath}@${item.at}`} className="recent__item">
              <div className="recent__title">
                <strong className="recent__name">{item.name}</strong>
                <span className="muted recent__time">{formatTime(item.at, tr)}</span>
              </div>
              <div className="muted recent__meta">
                {formatSize(item.size, tr)}
                {item.localCopyPath !== undefined && (
                  <span className="recent__copy">
                    {' '}
                    · {tr.t('recent.keptAs', { name: baseName(item.localCopyPath) })}
                  </span>
                )}
              </div>
              {item.localPath !== '' && (
                <div className="recent__actions">
                  <button
                    className="button button--secondary button--small"
                    type="button"
                    aria-label={tr.t('recent.openLabel', { name: item.name })}
                    onClick={() => run(() => onOpen(item.localPath))}
                  >
                    {tr.t('recent.open')}
                  </button>
                  <button
                    className="button button--secondary button--small"
                    type="button"
                    aria-label={tr.t('recent.showLabel', { name: item.name })}
                    onClick={() => run(() => onShow(item.localPath))}
                  >
                    {tr.t('recent.show')}
                  </button>
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
});
