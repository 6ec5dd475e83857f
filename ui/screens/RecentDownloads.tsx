import { memo, useState } from 'react';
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
          Recent downloads
        </h2>
        <button
          className="button button--secondary button--small"
          type="button"
          onClick={() => run(onOpenFolder)}
        >
          Open local folder
        </button>
      </div>
      {error !== null && (
        <div className="error-box" role="alert">
          {error}
        </div>
      )}
      {items.length === 0 ? (
        <p className="muted">No files have arrived yet.</p>
      ) : (
        <ul className="recent__list" aria-labelledby="recent-heading">
          {items.map((item) => (
            <li key={`${item.localPath}@${item.at}`} className="recent__item">
              <div className="recent__title">
                <strong className="recent__name">{item.name}</strong>
                <span className="muted recent__time">{formatTime(item.at)}</span>
              </div>
              <div className="muted recent__meta">
                {formatSize(item.size)}
                {item.localCopyPath !== undefined && (
                  <span className="recent__copy">
                    {' '}
                    · Your own file of that name was kept as {baseName(item.localCopyPath)}
                  </span>
                )}
              </div>
              {item.localPath !== '' && (
                <div className="recent__actions">
                  <button
                    className="button button--secondary button--small"
                    type="button"
                    aria-label={`Open ${item.name}`}
                    onClick={() => run(() => onOpen(item.localPath))}
                  >
                    Open
                  </button>
                  <button
                    className="button button--secondary button--small"
                    type="button"
                    aria-label={`Show ${item.name} in folder`}
                    onClick={() => run(() => onShow(item.localPath))}
                  >
                    Show in folder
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
