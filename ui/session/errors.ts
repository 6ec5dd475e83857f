export const SESSION_LOST_MESSAGE = 'We lost connection, please log back in';
export const WAITING_FOR_NETWORK_MESSAGE = 'Waiting for the network…';

/** Every failed renewal ends in this error; by then the loss has been announced already. */
export class SessionInvalidatedError extends Error {
  constructor(message: string = SESSION_LOST_MESSAGE) {
    super(message);
    this.name = 'SessionInvalidatedError';
  }
}

/** A renewal that did not reach the backend: the session is kept and renewed again later. */
export class BackendUnreachableError extends Error {
  constructor() {
    super(WAITING_FOR_NETWORK_MESSAGE);
    this.name = 'BackendUnreachableError';
  }
}

/** The backend answered the exchange with a refusal or something that is not its answer. */
export class ExchangeFailure extends Error {
  readonly status: number;
  /** The body was the backend's JSON, not a page of a proxy or a captive portal. */
  readonly answered: boolean;

  constructor(message: string, status: number, answered: boolean) {
    super(message);
    this.name = 'ExchangeFailure';
    this.status = status;
    this.answered = answered;
  }
}
