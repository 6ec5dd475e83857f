// The result of a Google sign-in as the core forwards it from the sign-in window: its accepted
// shapes, its application to the page's membership client, and the shell's hand-over.

import { buildConfig, invoke, listen, type OAuthMessage } from '../platform';
import { MEMBER_KEY, MEMBER_TOKEN_KEY, toSignInError } from './membership';
import {
  isOAuthResultAwaited,
  markOAuthSessionComplete,
  OAUTH_ERROR_EVENT,
  OAUTH_RESULT_EVENT,
  raisePageEvent,
  type OAuthErrorDetail,
  type OAuthResultDetail,
} from './oauth-bridge';

export const INVALID_RESPONSE_MESSAGE =
  'Invalid OAuth response. Complete Google sign-in in the popup, then try again.';
export const MISSING_MEMBER_OR_TOKEN_MESSAGE = 'OAuth response missing member or token';

type JsonObject = Record<string, unknown>;

/** The sign-in result in its one normal form. */
export interface OAuthPayload {
  data?: unknown;
  error?: unknown;
  [other: string]: unknown;
}

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Brings a result to the form {data: {member, tokens}, error}; null when it is not an object. */
export function normalizeOAuthPayload(payload: unknown): OAuthPayload | null {
  if (!isObject(payload)) return null;
  const { data } = payload;
  if (isObject(data) && ('member' in data || 'tokens' in data)) return payload;
  if (isObject(data) && isObject(data.data)) {
    return { data: data.data, error: payload.error !== undefined ? payload.error : data.error };
  }
  if ('member' in payload && 'tokens' in payload) {
    return { data: { member: payload.member, tokens: payload.tokens } };
  }
  return payload;
}

// Long runs of token characters (a signed token, a key) are masked before anything is logged:
// an unreadable payload may still hold a working membership token.
const SECRET_RUN = /[A-Za-z0-9_\-.~+/]{16,}/g;

/** A text form of `value` for the log, with every long run of token characters masked. */
export function maskedPreview(value: unknown): string {
  let text: string;
  try {
    text = typeof value === 'string' ? value : (JSON.stringify(value) ?? String(value));
  } catch {
    text = String(value);
  }
  return text.replace(SECRET_RUN, (run) => '*'.repeat(run.length));
}

/**
 * Applies a forwarded sign-in result: stores the member and token where the client library reads
 * them, re-announces the result to a provider login waiting in this page, and yields the token.
 */
export function applyOAuthPayload(payload: unknown): string {
  const normal = normalizeOAuthPayload(payload);
  if (normal === null) {
    console.error('[oauth] unparseable payload:', maskedPreview(payload));
    throw new Error(INVALID_RESPONSE_MESSAGE);
  }
  // An error result fails even when a token came with it.
  if (normal.error !== undefined && normal.error !== null && normal.error !== '') {
    // eslint-disable-next-line @typescript-eslint/only-throw-error -- passed on as it came
    throw normal.error;
  }
  const data = isObject(normal.data) ? normal.data : {};
  const tokens = isObject(data.tokens) ? data.tokens : {};
  const token = tokens.accessToken;
  const member = data.member;
  if (typeof token !== 'string' || token === '' || member === undefined || member === null) {
    throw new Error(MISSING_MEMBER_OR_TOKEN_MESSAGE);
  }
  localStorage.setItem(MEMBER_KEY, JSON.stringify(member));
  localStorage.setItem(MEMBER_TOKEN_KEY, token);
  window.dispatchEvent(
    new MessageEvent('message', { data: normal, origin: buildConfig.memberstackApiOrigin }),
  );
  return token;
}

/** The shell's hand-over for one "memberstack-oauth-message" from the core. */
export function handOverOAuthMessage(message: OAuthMessage | null | undefined): void {
  // A choice made after the wait ended (timed out, cancelled) would sign in behind the user's back.
  if (!isOAuthResultAwaited()) {
    console.warn('[oauth] ignoring a sign-in result that came after the wait ended');
    invoke('hide_oauth_popup').catch(() => undefined);
    return;
  }
  let token: string;
  try {
    token = applyOAuthPayload(message?.data);
  } catch (error) {
    markOAuthSessionComplete();
    console.error('[oauth] could not apply Memberstack session:', error);
    raisePageEvent(OAUTH_ERROR_EVENT, { error: toSignInError(error) } satisfies OAuthErrorDetail);
    return;
  }
  markOAuthSessionComplete();
  raisePageEvent(OAUTH_RESULT_EVENT, { token } satisfies OAuthResultDetail);
}

/** Runs the hand-over for every sign-in result the core forwards; returns the unsubscribe. */
export function installOAuthHandOver(): () => void {
  return listen('memberstack-oauth-message', handOverOAuthMessage);
}
