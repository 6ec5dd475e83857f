import { buildConfig } from '../platform';

export const MIN_CODE_DIGITS = 4;

export const LOGIN_TEXT = {
  enterEmail: 'Enter your email address.',
  enterCode: 'Enter the code from your email.',
  codeSent: 'We sent a login code to your email. Enter it below.',
  openingWindow: 'Opening sign-in window…',
  sendFailed: 'Could not send login code',
  verifyFailed: 'Invalid or expired code',
  googleFailed: 'Google sign in failed',
  signInFailed: 'Sign in failed',
} as const;

export function normalizeEmail(text: string): string {
  return text.trim().toLowerCase();
}

export function codeDigits(text: string): string {
  return text.replace(/[^0-9]/g, '');
}

/**
 * The message of an error object, else the fallback. The membership client fails with plain
 * records and the core with bare texts; neither is worded for the user.
 */
export function messageOr(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fallback;
}

/** After Google, a failed exchange usually means another account is signed in over there. */
export function googleExchangeMessage(message: string): string {
  return (
    `${message} You may be signed into a different Corvella account in the sign-in window. ` +
    `Try email login, or sign out at ${buildConfig.serviceDomain} and use Google again.`
  );
}

export function profileUrl(): string {
  return `https://${buildConfig.webSiteHost}/profile`;
}
