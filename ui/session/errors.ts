export const SESSION_LOST_MESSAGE = 'We lost connection, please log back in';

/** Every failed renewal ends in this error; by then the loss has been announced already. */
export class SessionInvalidatedError extends Error {
  constructor(message: string = SESSION_LOST_MESSAGE) {
    super(message);
    this.name = 'SessionInvalidatedError';
  }
}
