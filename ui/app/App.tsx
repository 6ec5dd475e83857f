import { useEffect, useState } from 'react';
import { buildConfig, invoke, isCorePresent } from '../platform';

type CoreStatus =
  | { kind: 'checking' }
  | { kind: 'absent' }
  | { kind: 'connected'; version: string }
  | { kind: 'failed'; message: string };

const FALLBACK_FAILURE = 'The core did not answer.';

function statusText(status: CoreStatus): string {
  switch (status.kind) {
    case 'checking':
      return 'Connecting to the core…';
    case 'absent':
      return 'Running without the core';
    case 'connected':
      return `Connected to the core, version ${status.version}`;
    case 'failed':
      return status.message;
  }
}

export function App() {
  const [status, setStatus] = useState<CoreStatus>(() =>
    isCorePresent() ? { kind: 'checking' } : { kind: 'absent' },
  );

  useEffect(() => {
    if (status.kind !== 'checking') return;
    let current = true;
    invoke('app.getVersion').then(
      (version) => {
        if (current) setStatus({ kind: 'connected', version });
      },
      (error: unknown) => {
        const message = error instanceof Error ? error.message : '';
        if (current) setStatus({ kind: 'failed', message: message || FALLBACK_FAILURE });
      },
    );
    return () => {
      current = false;
    };
  }, [status.kind]);

  // The page's load signal fires before this script has run; end-to-end tests wait for this mark.
  useEffect(() => {
    if (status.kind !== 'checking') document.documentElement.dataset.ready = 'true';
  }, [status.kind]);

  return (
    <main className="shell">
      <img className="shell__logo" src="/corvella-logo.png" alt="Corvella" />
      <h1 className="shell__title">{buildConfig.productName}</h1>
      <p
        className={
          status.kind === 'failed' ? 'shell__status shell__status--error' : 'shell__status'
        }
        data-testid="core-status"
        role={status.kind === 'failed' ? 'alert' : 'status'}
      >
        {statusText(status)}
      </p>
    </main>
  );
}
