import {
  BackendUnreachableError,
  retryDelay,
  type Session,
  type SessionExchange,
} from '../session';

export const KEEP_ALIVE_MS = 60_000;

export interface SessionKeeperHost {
  sessions: Pick<SessionExchange, 'renewSession' | 'renewIfDue'>;
  /** The session to keep, read afresh at every renewal; null when nobody is signed in. */
  session(): Session | null;
  /** The wait for the network began (true) or ended (false). */
  onWaiting(waiting: boolean): void;
}

function swallow(): undefined {
  return undefined;
}

/**
 * Keeps the signed-in session alive: a renewal when due every minute, and while the backend cannot
 * be reached, renewals retried after growing pauses, or at once when the network comes back.
 */
export class SessionKeeper {
  readonly #host: SessionKeeperHost;
  #waiting = false;
  #retryTimer: ReturnType<typeof setTimeout> | undefined;
  #retryAttempt = 0;
  #keepAlive: ReturnType<typeof setInterval> | undefined;
  #keepAliveMember: string | null = null;

  constructor(host: SessionKeeperHost) {
    this.#host = host;
  }

  get waiting(): boolean {
    return this.#waiting;
  }

  /** The backend could not be reached: the session is kept and its renewal retried. */
  unreachable(): void {
    if (this.#waiting) return;
    this.#retryAttempt = 0;
    this.#waiting = true;
    this.#host.onWaiting(true);
    this.#scheduleRetry();
  }

  /** The backend answered again. */
  reachable(): void {
    this.#cancelRetry();
    if (!this.#waiting) return;
    this.#waiting = false;
    this.#host.onWaiting(false);
  }

  /** The desktop's network came back or went away; coming back is worth a retry at once. */
  networkChanged(online: boolean): void {
    if (!online || !this.#waiting) return;
    this.#retryAttempt = 0;
    void this.#retryRenewal();
  }

  /** Ends a wait without a word: a sign-out says it itself. */
  forgetWait(): void {
    this.#cancelRetry();
    this.#waiting = false;
  }

  /** Renews the member's session when due, every minute; null, or another member, ends it. */
  keepAlive(member: string | null): void {
    if (member === this.#keepAliveMember && (member === null) === (this.#keepAlive === undefined)) {
      return;
    }
    this.#stopKeepAlive();
    this.#keepAliveMember = member;
    if (member === null) return;
    this.#keepAlive = setInterval(() => {
      const live = this.#host.session();
      if (live !== null) this.#host.sessions.renewIfDue(live).catch(swallow);
    }, KEEP_ALIVE_MS);
  }

  /** Lets go of every timer; a wait under way stays known, to go on with at the next start. */
  stop(): void {
    this.#cancelRetry();
    this.#stopKeepAlive();
  }

  #scheduleRetry(): void {
    this.#cancelRetry();
    const delay = retryDelay(this.#retryAttempt);
    this.#retryAttempt += 1;
    this.#retryTimer = setTimeout(() => void this.#retryRenewal(), delay);
  }

  #cancelRetry(): void {
    if (this.#retryTimer !== undefined) clearTimeout(this.#retryTimer);
    this.#retryTimer = undefined;
  }

  async #retryRenewal(): Promise<void> {
    this.#cancelRetry();
    const live = this.#host.session();
    if (live === null || !this.#waiting) return;
    try {
      await this.#host.sessions.renewSession(live);
      this.reachable();
    } catch (failure) {
      // A refusal signs out through the session's own handler; only the network is waited for.
      if (failure instanceof BackendUnreachableError && this.#waiting) this.#scheduleRetry();
    }
  }

  #stopKeepAlive(): void {
    if (this.#keepAlive !== undefined) clearInterval(this.#keepAlive);
    this.#keepAlive = undefined;
    this.#keepAliveMember = null;
  }
}
