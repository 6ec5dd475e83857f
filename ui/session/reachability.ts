import { ExchangeFailure } from './errors';

export type RenewalFailure = 'unreachable' | 'invalid';

/**
 * Why a renewal failed. Only a real answer of the backend can end a session: 401 or 403, or its
 * own JSON refusal. No answer at all (no route, DNS, time-out, reset), a server error, a request to
 * slow down, and a page that is not the backend's (a proxy's or a captive portal's) mean the
 * backend could not be reached.
 */
export function classifyRenewalFailure(failure: unknown): RenewalFailure {
  if (!(failure instanceof ExchangeFailure)) return 'unreachable';
  const { status, answered } = failure;
  if (status === 401 || status === 403) return 'invalid';
  if (status >= 500 || status === 408 || status === 429) return 'unreachable';
  return answered ? 'invalid' : 'unreachable';
}

export const FIRST_RETRY_MS = 5_000;
export const LONGEST_RETRY_MS = 60_000;

/** The pause before retry number `attempt` (0 first): doubling from 5 s, at most 60 s. */
export function retryDelay(attempt: number): number {
  const doubled = FIRST_RETRY_MS * 2 ** Math.max(0, Math.min(attempt, 16));
  return Math.min(doubled, LONGEST_RETRY_MS);
}
