// The membership client and the two ways of signing in with it: a login code sent by e-mail, and
// Google through the provider login (in the core's sign-in window when the core is present, in the
// library's own popup otherwise).

import { buildConfig, isCorePresent } from '../platform';
import { openGoogleOAuthPopup, prepareOAuthSession, waitForOAuthResult } from './oauth-bridge';
import { forgetPageDataInCore } from './page-data';

export const NOT_CONFIGURED_MESSAGE = 'Memberstack is not configured';
export const NO_SESSION_TOKEN_MESSAGE = 'Memberstack login did not return a session token';
export const NO_ACCOUNT_MESSAGE =
  'No account found. You must connect your Google account in your profile first';
export const GOOGLE_COULD_NOT_OPEN_MESSAGE =
  'Google sign-in could not open. Use email login code instead, or restart the app after updating.';
export const GOOGLE_INCOMPLETE_MESSAGE =
  'Google sign-in did not complete. Close the sign-in window and try again.';

/** Where the client library keeps the member record and the membership token. */
export const MEMBER_KEY = '_ms-mem';
export const MEMBER_TOKEN_KEY = '_ms-mid';

const TOKEN_CHECKS = 30;
const TOKEN_CHECK_GAP_MS = 50;

/** The operations of the client library that this program relies on, and nothing more. */
export interface MembershipClient {
  sendMemberLoginPasswordlessEmail(params: { email: string }): Promise<unknown>;
  loginMemberPasswordless(params: { email: string; passwordlessToken: string }): Promise<unknown>;
  getMemberCookie(): string | undefined;
  getCurrentMember(): Promise<{ data?: unknown } | null | undefined>;
  loginWithProvider(params: { provider: 'google'; allowSignup: boolean }): Promise<unknown>;
  logout(): Promise<unknown>;
}

/** A failure as the client library reports it: a plain record, not an Error. */
export interface MembershipErrorRecord {
  code: string;
  message: string;
}

let client: MembershipClient | null = null;
let starting: Promise<MembershipClient> | null = null;

function publicKey(): string {
  return buildConfig.memberstackPublicKey.trim();
}

export function isMembershipConfigured(): boolean {
  return publicKey() !== '';
}

async function startClient(key: string): Promise<MembershipClient> {
  const { default: library } = await import('@memberstack/dom');
  // Demo and test builds talk to the local stand-in; the release build keeps the library's own
  // endpoint, which is the membership API origin.
  const options =
    buildConfig.buildFlavor === 'release'
      ? { publicKey: key }
      : { publicKey: key, domain: buildConfig.memberstackApiOrigin };
  const started: MembershipClient = library.init(options);
  return started;
}

/** The page's one client, created on first use; null when no public key is configured. */
export async function getMembershipClient(): Promise<MembershipClient | null> {
  if (client !== null) return client;
  if (starting !== null) return starting;
  const key = publicKey();
  if (key === '') return null;
  starting = startClient(key);
  try {
    client = await starting;
    return client;
  } finally {
    // A failed load may be retried by the next caller instead of failing forever.
    starting = null;
  }
}

/** Forgets the client so that the next use creates it again. For tests. */
export function forgetMembershipClient(): void {
  client = null;
  starting = null;
}

async function requireClient(): Promise<MembershipClient> {
  const found = await getMembershipClient();
  if (found === null) throw new Error(NOT_CONFIGURED_MESSAGE);
  return found;
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The token of the member the client holds, or null; never fails. */
export async function currentMemberToken(): Promise<string | null> {
  try {
    const found = await getMembershipClient();
    if (found === null) return null;
    const current = await found.getCurrentMember();
    const member = current?.data;
    if (member === undefined || member === null) return null;
    return nonEmptyText(found.getMemberCookie());
  } catch {
    return null;
  }
}

export async function sendLoginCode(email: string): Promise<void> {
  const found = await requireClient();
  await found.sendMemberLoginPasswordlessEmail({ email });
}

/** Signs in with the e-mailed code and yields the membership token. */
export async function verifyLoginCode(email: string, code: string): Promise<string> {
  const found = await requireClient();
  await found.loginMemberPasswordless({ email, passwordlessToken: code });
  const token = nonEmptyText(found.getMemberCookie());
  if (token === null) throw new Error(NO_SESSION_TOKEN_MESSAGE);
  return token;
}

/** Signs in with Google and yields the membership token. */
export async function signInWithGoogle(): Promise<string> {
  return isCorePresent() ? signInThroughCore() : signInInBrowser();
}

async function signInThroughCore(): Promise<string> {
  clearStoredMember();
  try {
    await (await getMembershipClient())?.logout();
  } catch {
    // The stored member is gone already; a failed sign-out at the service changes nothing here.
  }
  prepareOAuthSession();
  // Listening starts before the window opens, so that a result arriving at once is not missed.
  const ending = new AbortController();
  const result = waitForOAuthResult(undefined, ending.signal);
  try {
    await openGoogleOAuthPopup();
  } catch (error) {
    // Without a window no result can come; end the wait so that its timer and listeners go.
    ending.abort();
    result.catch(() => undefined);
    throw error;
  }
  return result;
}

async function signInInBrowser(): Promise<string> {
  const found = await requireClient();
  try {
    await found.loginWithProvider({ provider: 'google', allowSignup: false });
  } catch (error) {
    throw providerLoginError(error);
  }
  for (let check = 0; check < TOKEN_CHECKS; check += 1) {
    const token = nonEmptyText(found.getMemberCookie());
    if (token !== null) return token;
    await new Promise((resolve) => setTimeout(resolve, TOKEN_CHECK_GAP_MS));
  }
  throw new Error(GOOGLE_INCOMPLETE_MESSAGE);
}

function providerLoginError(error: unknown): unknown {
  if (isNoAccountError(error)) return new Error(NO_ACCOUNT_MESSAGE);
  if (error instanceof Error) {
    // Some web views refuse the library's popup with a "did not match the expected pattern" error.
    return error.message.toLowerCase().includes('pattern')
      ? new Error(GOOGLE_COULD_NOT_OPEN_MESSAGE)
      : error;
  }
  // The provider login reports a missing account as a bare record or nothing at all.
  return new Error(NO_ACCOUNT_MESSAGE);
}

/** Signs the member out at the service and forgets them, also on disk; never fails. */
export async function signOutMember(): Promise<void> {
  try {
    await (await getMembershipClient())?.logout();
  } catch {
    // Signing out locally must not depend on the service answering.
  }
  clearStoredMember();
  await forgetPageDataInCore();
}

/** Forgets the member record and token that the client library keeps in local storage. */
export function clearStoredMember(): void {
  for (const key of [MEMBER_KEY, MEMBER_TOKEN_KEY]) {
    try {
      localStorage.removeItem(key);
    } catch {
      // Storage that cannot be reached holds nothing to clear.
    }
  }
}

export function isMembershipErrorRecord(value: unknown): value is MembershipErrorRecord {
  if (typeof value !== 'object' || value === null) return false;
  const { code, message } = value as Record<string, unknown>;
  return typeof code === 'string' && typeof message === 'string';
}

function normalCode(code: string): string {
  return code.toLowerCase().replaceAll('_', '-');
}

/** True for the library's report that no member or account matches. */
export function isNoAccountError(error: unknown): boolean {
  if (!isMembershipErrorRecord(error)) return false;
  const code = normalCode(error.code);
  return code === 'member-not-found' || code === 'account-not-found';
}

/** Any failure as an Error whose message the login screen can show. */
export function toSignInError(error: unknown): Error {
  if (isNoAccountError(error)) return new Error(NO_ACCOUNT_MESSAGE);
  if (error instanceof Error) return error;
  if (isMembershipErrorRecord(error)) return new Error(error.message);
  return new Error(String(error));
}
