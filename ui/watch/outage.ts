import { ENGLISH, type Translator } from '../i18n';
import { BackendUnreachableError } from '../session';

// What the core's HTTP client says when no answer came at all. A certificate that is not trusted
// is an answer of a kind (someone is there, and it is not us), so it stays a failure of its own.
const NO_ANSWER = [
  'could not connect',
  'could not resolve host',
  'could not resolve proxy',
  'operation timed out',
  'connection reset',
  'connection closed',
  'tls handshake failed',
];
const TRANSPORT = ['error sending request', 'error decoding response body'];
// A listing that the backend answered with a server error: the service is down, not the folder.
const LISTING_SERVER_ERROR = /^failed to list folder \(5\d\d\)$/;

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

/** A failure that means the network or the services cannot be reached, not that a file is bad. */
export function isOutage(error: unknown): boolean {
  if (error instanceof BackendUnreachableError) return true;
  const lower = messageOf(error).trim().toLowerCase();
  if (LISTING_SERVER_ERROR.test(lower)) return true;
  return (
    TRANSPORT.some((phrase) => lower.startsWith(phrase)) &&
    NO_ANSWER.some((phrase) => lower.includes(phrase))
  );
}

/** The monitor's one line while the services are out of reach; polls go on at `intervalMs`. */
export function outageLine(intervalMs: number, tr: Translator = ENGLISH): string {
  return tr.t('monitor.outage', { seconds: Math.round(intervalMs / 1000) });
}
