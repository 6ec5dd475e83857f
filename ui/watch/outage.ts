import { ENGLISH, type Translator } from '../i18n';
import { CoreError } from '../platform';
import { BackendUnreachableError } from '../session';
import { ListingError } from '../storage';

/**
 * A failure that means the network or the services cannot be reached, not that a file is bad:
 * nobody answered the core's client (a certificate it does not trust is an answer of a kind, and
 * stays a failure of its own), or the backend answered a listing with a server error.
 */
export function isOutage(error: unknown): boolean {
  if (error instanceof BackendUnreachableError) return true;
  if (error instanceof ListingError) return error.status >= 500 && error.status <= 599;
  return error instanceof CoreError && error.code === 'network';
}

/** The monitor's one line while the services are out of reach; polls go on at `intervalMs`. */
export function outageLine(intervalMs: number, tr: Translator = ENGLISH): string {
  return tr.t('monitor.outage', { seconds: Math.round(intervalMs / 1000) });
}
