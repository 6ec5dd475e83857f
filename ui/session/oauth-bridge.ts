// The page's side of the core's sign-in window: the provider-login address, opening the window,
// waiting for its result, and routing the page's own window-opening for sign-in addresses there.

import { buildConfig, invoke, isCorePresent, listen } from '../platform';

export const OAUTH_RESULT_EVENT = 'memberstack-oauth-result';
export const OAUTH_ERROR_EVENT = 'memberstack-oauth-error';
export const OAUTH_CANCELLED_EVENT = 'memberstack-oauth-cancelled';
export const OAUTH_POPUP_ERROR_EVENT = 'oauth-popup-error';

export interface OAuthResultDetail {
  token: string;
}
export interface OAuthErrorDetail {
  error: unknown;
}
export interface OAuthPopupErrorDetail {
  message: string;
}

export const OAUTH_WAIT_MS = 120_000;
export const TIMED_OUT_MESSAGE = 'Google sign-in timed out. Try again.';
export const CANCELLED_MESSAGE = 'Sign-in cancelled.';
export const OPEN_FAILED_MESSAGE = 'Could not open sign-in window';
const FOCUS_FAILED_MESSAGE = 'Could not focus sign-in window';
const NOT_CONFIGURED_MESSAGE = 'Memberstack is not configured';

const MEMBERSTACK_DOMAINS = ['memberstack.com', 'memberstack.io'];
const GOOGLE_ACCOUNTS_HOST = 'accounts.google.com';
const GOOGLE_DOMAIN = 'google.com';

/** Whether the stand-in for the sign-in window counts as open. */
let popupOpen = false;
/** Sign-ins now waiting for a result; a result that nobody waits for any more is dropped. */
let waitingForResult = 0;

/** A sign-in waits for a result, or the membership library's own popup is still open. */
export function isOAuthResultAwaited(): boolean {
  return waitingForResult > 0 || popupOpen;
}

function apiOrigin(): string {
  return buildConfig.memberstackApiOrigin;
}

export function buildMemberstackGoogleLoginUrl(): string {
  const key = buildConfig.memberstackPublicKey.trim();
  if (key === '') throw new Error(NOT_CONFIGURED_MESSAGE);
  const query = new URLSearchParams([
    ['provider', 'google'],
    ['appId', ''],
    ['publicKey', key],
    ['origin', buildConfig.webSiteHost],
    ['allowSignup', 'false'],
  ]);
  return `${apiOrigin()}/auth-provider/login?${query.toString()}`;
}

/** Makes an address absolute (https) and points a provider login back at our web site. */
export function normalizeOAuthPopupUrl(text: string): string {
  const trimmed = text.trim();
  if (trimmed === '') return trimmed;
  let absolute = trimmed;
  if (!/^https?:\/\//i.test(trimmed)) {
    absolute = trimmed.startsWith('//')
      ? `https:${trimmed}`
      : `https://${trimmed.replace(/^\/+/, '')}`;
  }
  let url: URL;
  try {
    url = new URL(absolute);
  } catch {
    return absolute;
  }
  if (url.pathname.includes('/auth-provider/')) {
    url.searchParams.set('origin', buildConfig.webSiteHost);
  }
  return url.toString();
}

function signInHosts(): string[] {
  let membershipHost: string[] = [];
  try {
    membershipHost = [new URL(apiOrigin()).hostname.toLowerCase()];
  } catch {
    // A build without a readable origin still knows the service's own domains.
  }
  return [...membershipHost, ...MEMBERSTACK_DOMAINS, GOOGLE_ACCOUNTS_HOST, GOOGLE_DOMAIN];
}

export function isOAuthPopupUrl(text: string): boolean {
  const lower = text.toLowerCase();
  if (['auth-provider', 'memberstack', 'accounts.google'].some((mark) => lower.includes(mark))) {
    return true;
  }
  let host: string;
  try {
    host = new URL(normalizeOAuthPopupUrl(text)).hostname.toLowerCase();
  } catch {
    return false;
  }
  return signInHosts().some((domain) => host === domain || host.endsWith(`.${domain}`));
}

/**
 * A core command fails with one text. `invoke` wraps it in an Error; the sign-in hands on the bare
 * text, as the core gave it, so that the login screen shows its own fallback instead.
 */
function coreText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Asks the core to show the provider-login page in the sign-in window. A failure of the core is
 * passed on as its text (a string, not an Error).
 */
export async function openGoogleOAuthPopup(): Promise<void> {
  const url = buildMemberstackGoogleLoginUrl();
  console.log('[oauth] opening sign-in window:', url);
  try {
    await invoke('open_oauth_popup', { url });
  } catch (error) {
    // eslint-disable-next-line @typescript-eslint/only-throw-error -- the core's text, unwrapped
    throw coreText(error);
  }
}

/** Called before a Google sign-in starts. */
export function prepareOAuthSession(): void {
  popupOpen = false;
}

/** Called after a Google sign-in has ended, whichever way. */
export function markOAuthSessionComplete(): void {
  popupOpen = false;
}

export function raisePageEvent(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

function detailOf(event: Event): Record<string, unknown> {
  const { detail } = event as CustomEvent<unknown>;
  return typeof detail === 'object' && detail !== null ? (detail as Record<string, unknown>) : {};
}

/**
 * Waits for the result of a Google sign-in in the sign-in window and yields the membership token.
 * Settles once; on settling every listener, the timer and the core subscription are gone. An
 * aborted `signal` ends the wait with the abort reason.
 */
export function waitForOAuthResult(
  timeLimitMs: number = OAUTH_WAIT_MS,
  signal?: AbortSignal,
): Promise<string> {
  return new Promise<string>((resolve, reject) => {
    const cleanups: (() => void)[] = [];
    let settled = false;
    waitingForResult += 1;
    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      waitingForResult -= 1;
      for (const cleanup of cleanups) cleanup();
      finish();
    };
    const onPage = (name: string, handler: (event: Event) => void) => {
      window.addEventListener(name, handler);
      cleanups.push(() => window.removeEventListener(name, handler));
    };

    onPage(OAUTH_RESULT_EVENT, (event) => {
      const { token } = detailOf(event);
      // An empty token cannot sign anyone in; a later result may still come.
      if (typeof token === 'string' && token !== '') settle(() => resolve(token));
    });
    onPage(OAUTH_ERROR_EVENT, (event) => {
      const { error } = detailOf(event);
      if (error === undefined || error === null) return;
      settle(() => reject(error instanceof Error ? error : new Error(errorText(error))));
    });
    onPage(OAUTH_CANCELLED_EVENT, () => settle(() => reject(new Error(CANCELLED_MESSAGE))));
    if (isCorePresent()) {
      cleanups.push(
        listen('memberstack-oauth-cancelled', () => raisePageEvent(OAUTH_CANCELLED_EVENT)),
      );
    }
    const timer = setTimeout(() => settle(() => reject(new Error(TIMED_OUT_MESSAGE))), timeLimitMs);
    cleanups.push(() => clearTimeout(timer));

    if (signal !== undefined) {
      const onAbort = () => {
        const { reason } = signal as { reason: unknown };
        settle(() => reject(reason instanceof Error ? reason : new Error(String(reason))));
      };
      if (signal.aborted) onAbort();
      else {
        signal.addEventListener('abort', onAbort);
        cleanups.push(() => signal.removeEventListener('abort', onAbort));
      }
    }
  });
}

function errorText(error: unknown): string {
  if (typeof error === 'object' && error !== null) {
    const { message } = error as { message?: unknown };
    if (typeof message === 'string') return message;
  }
  return String(error);
}

type WindowOpen = typeof window.open;

/** What a caller of window.open gets back for an address opened in the sign-in window. */
export interface OAuthPopupHandle {
  readonly closed: boolean;
  close(): void;
  focus(): void;
  postMessage(message: unknown, targetOrigin?: string): void;
  readonly location: { readonly href: string };
}

let replacedOpen: WindowOpen | null = null;

function popupHandle(href: string): OAuthPopupHandle {
  return {
    get closed() {
      return !popupOpen;
    },
    close() {
      popupOpen = false;
      invoke('hide_oauth_popup').catch(() => undefined);
    },
    focus() {
      invoke('focus_oauth_popup').catch((error: unknown) => {
        console.warn('[oauth]', FOCUS_FAILED_MESSAGE, coreText(error));
      });
    },
    postMessage() {
      // The sign-in window is another process; its result comes back as a core event.
    },
    location: { href },
  };
}

function openInSignInWindow(address: string): OAuthPopupHandle {
  const url = normalizeOAuthPopupUrl(address);
  console.log('[oauth] opening sign-in window:', url);
  popupOpen = true;
  invoke('open_oauth_popup', { url }).catch((error: unknown) => {
    popupOpen = false;
    // The core's own text is for the log; the user sees one plain sentence.
    console.error('[oauth]', OPEN_FAILED_MESSAGE, coreText(error));
    raisePageEvent(OAUTH_POPUP_ERROR_EVENT, {
      message: OPEN_FAILED_MESSAGE,
    } satisfies OAuthPopupErrorDetail);
  });
  return popupHandle(url);
}

/**
 * Routes the page's window-opening for sign-in addresses to the core's sign-in window. Only with
 * the core present; a second call does nothing.
 */
export function installOAuthBridge(): void {
  if (!isCorePresent() || replacedOpen !== null) return;
  // eslint-disable-next-line @typescript-eslint/unbound-method -- always called with `window`
  const original = window.open;
  replacedOpen = original;
  const open = (url?: string | URL, target?: string, features?: string): Window | null => {
    const address = url === undefined ? '' : String(url);
    if (address === '' || !isOAuthPopupUrl(address)) {
      return original.call(window, url, target, features);
    }
    return openInSignInWindow(address) as unknown as Window;
  };
  window.open = open;
}

/** Puts the page's own window-opening back. For tests. */
export function uninstallOAuthBridge(): void {
  if (replacedOpen === null) return;
  window.open = replacedOpen;
  replacedOpen = null;
  popupOpen = false;
}
