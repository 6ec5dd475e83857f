import { buildConfig } from '../platform';
import { apiFetch, backendBase } from './api-fetch';
import {
  BackendUnreachableError,
  ExchangeFailure,
  SESSION_LOST_MESSAGE,
  SessionInvalidatedError,
} from './errors';
import { classifyRenewalFailure } from './reachability';
import type { Session } from './types';

export const SESSION_ENDPOINT_PATH = '/api/auth/autodownload-session';
const DAY_MS = 86_400_000;
/** A session this close to its expiry, or past it, is renewed before use. */
export const RENEW_MARGIN_MS = 60_000;
const SECONDS_LIMIT = 10_000_000_000;

export const NOT_PROVISIONED_MESSAGE =
  'Could not sign in. Check your Corvella account is fully provisioned.';

export function notLiveMessage(): string {
  return (
    `Auto-Downloader sign-in is not live on ${buildConfig.serviceDomain} yet. ` +
    `In Webflow Cloud, deploy the branch that includes ${SESSION_ENDPOINT_PATH}. ` +
    'Site developers: to test against a copy of the site running locally, build the app with ' +
    'CORVELLA_BACKEND_BASE pointing at that copy.'
  );
}

export function unexpectedResponseMessage(status: number): string {
  return `Sign-in server returned an unexpected response (${status}). Try again later.`;
}

/** The backend's expiry (seconds, milliseconds, a date text or nothing) in milliseconds. */
export function normalizeExpiry(value: unknown, now: number = Date.now()): number {
  if (value === undefined || value === null) return now + DAY_MS;
  if (typeof value === 'number') return value < SECONDS_LIMIT ? value * 1000 : value;
  // A date text; anything else cannot be read as a date.
  const parsed = typeof value === 'string' ? Date.parse(value) : Number.NaN;
  return Number.isNaN(parsed) ? now + DAY_MS : parsed;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

export interface SessionExchangeOptions {
  /** Persists a renewed session (the settings store's `saveSession`). */
  saveSession: (session: Session) => Promise<void>;
  now?: () => number;
}

/**
 * The exchange of a membership token for a storage session and the upkeep of the live record.
 * One instance serves the whole page: it holds the invalidated mark, the two handlers and the
 * queue that applies refreshed sessions one at a time.
 */
export class SessionExchange {
  readonly #saveSession: (session: Session) => Promise<void>;
  readonly #now: () => number;
  #invalidated = false;
  #onUpdated: ((session: Session) => void) | null = null;
  #onInvalidated: ((message: string) => void) | null = null;
  #onReachability: ((reachable: boolean) => void) | null = null;
  #onSaveFailed: ((error: unknown) => void) | null = null;
  #unreachable = false;
  #applyTail: Promise<void> = Promise.resolve();
  #saveTail: Promise<void> = Promise.resolve();
  #saveGeneration = 0;

  constructor(options: SessionExchangeOptions) {
    this.#saveSession = options.saveSession;
    this.#now = options.now ?? Date.now;
  }

  get invalidated(): boolean {
    return this.#invalidated;
  }

  setSessionUpdatedHandler(handler: ((session: Session) => void) | null): void {
    this.#onUpdated = handler;
  }

  setSessionInvalidatedHandler(handler: ((message: string) => void) | null): void {
    this.#onInvalidated = handler;
  }

  /** Told when a renewal could not reach the backend, and again when one reaches it after that. */
  setReachabilityHandler(handler: ((reachable: boolean) => void) | null): void {
    this.#onReachability = handler;
  }

  /** Told when a renewed session could not be saved; the renewed session is used all the same. */
  setSaveFailedHandler(handler: ((error: unknown) => void) | null): void {
    this.#onSaveFailed = handler;
  }

  get unreachable(): boolean {
    return this.#unreachable;
  }

  async exchangeSession(memberstackToken: string): Promise<Session> {
    const response = await apiFetch(backendBase() + SESSION_ENDPOINT_PATH, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ memberstackToken }),
    });
    const text = await response.text();
    let data: unknown;
    try {
      data = JSON.parse(text);
    } catch {
      const message =
        response.status === 404 || response.status === 405
          ? notLiveMessage()
          : unexpectedResponseMessage(response.status);
      throw new ExchangeFailure(message, response.status, false);
    }
    const body = isRecord(data) ? data : {};
    const { sftpgo, member } = body;
    if (body.status !== 'ok' || !isRecord(sftpgo) || !isRecord(member)) {
      const message = body.message;
      throw new ExchangeFailure(
        typeof message === 'string' && message !== '' ? message : NOT_PROVISIONED_MESSAGE,
        response.status,
        isRecord(data),
      );
    }
    const session: Session = {
      accessToken: sftpgo.accessToken as string,
      expiresAt: normalizeExpiry(sftpgo.expiresAt, this.#now()),
      authType: 'proxied',
      serverUrl: sftpgo.serverUrl as string,
      username: sftpgo.username as string,
      memberId: member.id as string,
      email: member.email as string,
      memberstackToken,
    };
    if (present(sftpgo.directApiKey)) session.directApiKey = sftpgo.directApiKey as string;
    return session;
  }

  /**
   * A new exchange with the record's token. A backend that cannot be reached keeps the session
   * (BackendUnreachableError); any other failure announces its loss (SessionInvalidatedError).
   */
  async forceExchange(session: Session): Promise<Session> {
    let fresh: Session;
    try {
      fresh = await this.exchangeSession(session.memberstackToken);
    } catch (failure) {
      if (classifyRenewalFailure(failure) === 'unreachable') {
        this.#setUnreachable(true);
        throw new BackendUnreachableError();
      }
      this.signalInvalidated();
      throw new SessionInvalidatedError();
    }
    this.#invalidated = false;
    this.#setUnreachable(false);
    return fresh;
  }

  #setUnreachable(unreachable: boolean): void {
    if (this.#unreachable === unreachable) return;
    this.#unreachable = unreachable;
    this.#onReachability?.(!unreachable);
  }

  isDue(session: Session): boolean {
    return session.expiresAt - this.#now() <= RENEW_MARGIN_MS;
  }

  async freshSession(session: Session): Promise<Session> {
    return this.isDue(session) ? this.forceExchange(session) : session;
  }

  /**
   * Copies the fresh record into the live one, in place, and announces it and starts saving it
   * when the token or expiry changed. Calls run strictly one after another, in call order.
   */
  applySession(live: Session, fresh: Session): Promise<void> {
    const run = this.#applyTail.then(() => this.#apply(live, fresh));
    this.#applyTail = run.catch(() => undefined);
    return run;
  }

  #apply(live: Session, fresh: Session): void {
    const changed = fresh.accessToken !== live.accessToken || fresh.expiresAt !== live.expiresAt;
    if (fresh !== live) {
      Object.assign(live, fresh);
      if (!('directApiKey' in fresh)) delete live.directApiKey;
    }
    if (!changed) return;
    const copy: Session = { ...live };
    // The credential store keeps the session for the next start, and this run never waits for
    // it: a locked keyring answers only once the user has dealt with its unlock prompt. Saves
    // still land in call order, so an older session never overwrites a newer one.
    const generation = this.#saveGeneration;
    this.#saveTail = this.#saveTail
      .then(() => (generation === this.#saveGeneration ? this.#saveSession(copy) : undefined))
      .catch((error: unknown) => this.#onSaveFailed?.(error));
    this.#onUpdated?.(copy);
  }

  async renewSession(live: Session): Promise<Session> {
    const fresh = await this.forceExchange(live);
    await this.applySession(live, fresh);
    return live;
  }

  async renewIfDue(live: Session): Promise<void> {
    if (this.isDue(live)) await this.renewSession(live);
  }

  signalInvalidated(): void {
    if (this.#invalidated) return;
    this.#invalidated = true;
    this.#onInvalidated?.(SESSION_LOST_MESSAGE);
  }

  /** Drops renewed sessions still waiting for their save: after a sign-out none may come back. */
  forgetPendingSaves(): void {
    this.#saveGeneration += 1;
  }

  clearInvalidatedMark(): void {
    this.#invalidated = false;
  }
}
