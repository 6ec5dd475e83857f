export { apiFetch, ApiResponse, backendBase, type ApiRequestOptions } from './api-fetch';
export { SESSION_LOST_MESSAGE, SessionInvalidatedError } from './errors';
export {
  normalizeExpiry,
  notLiveMessage,
  NOT_PROVISIONED_MESSAGE,
  RENEW_MARGIN_MS,
  SessionExchange,
  unexpectedResponseMessage,
  type SessionExchangeOptions,
} from './exchange';
export {
  DEFAULT_SETTINGS,
  MAX_PERSISTED_SEEN,
  seenScope,
  SettingsStore,
  STORE_FILE,
  trimSeen,
} from './settings-store';
export type { SeenMap, Session, WatchSettings } from './types';
