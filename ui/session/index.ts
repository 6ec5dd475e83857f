export { apiFetch, ApiResponse, backendBase, type ApiRequestOptions } from './api-fetch';
export {
  BackendUnreachableError,
  ExchangeFailure,
  SESSION_LOST_MESSAGE,
  SessionInvalidatedError,
  WAITING_FOR_NETWORK_MESSAGE,
} from './errors';
export {
  classifyRenewalFailure,
  FIRST_RETRY_MS,
  LONGEST_RETRY_MS,
  retryDelay,
  type RenewalFailure,
} from './reachability';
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
export {
  downloadedToday,
  EMPTY_RECENT_LOG,
  formatSize,
  localDay,
  MAX_RECENT,
  parseRecentLog,
  recordDownload,
  type RecentDownload,
  type RecentLog,
} from './recent-downloads';
export {
  clearStoredMember,
  currentMemberToken,
  getMembershipClient,
  GOOGLE_COULD_NOT_OPEN_MESSAGE,
  GOOGLE_INCOMPLETE_MESSAGE,
  isMembershipConfigured,
  isNoAccountError,
  NO_ACCOUNT_MESSAGE,
  NO_SESSION_TOKEN_MESSAGE,
  NOT_CONFIGURED_MESSAGE,
  sendLoginCode,
  signInWithGoogle,
  signOutMember,
  toSignInError,
  verifyLoginCode,
  type MembershipClient,
  type MembershipErrorRecord,
} from './membership';
export {
  buildMemberstackGoogleLoginUrl,
  CANCELLED_MESSAGE,
  installOAuthBridge,
  isOAuthPopupUrl,
  markOAuthSessionComplete,
  normalizeOAuthPopupUrl,
  OAUTH_CANCELLED_EVENT,
  OAUTH_ERROR_EVENT,
  OAUTH_POPUP_ERROR_EVENT,
  OAUTH_RESULT_EVENT,
  OAUTH_WAIT_MS,
  OPEN_FAILED_MESSAGE,
  openGoogleOAuthPopup,
  prepareOAuthSession,
  TIMED_OUT_MESSAGE,
  waitForOAuthResult,
  type OAuthErrorDetail,
  type OAuthPopupErrorDetail,
  type OAuthPopupHandle,
  type OAuthResultDetail,
} from './oauth-bridge';
export {
  applyOAuthPayload,
  handOverOAuthMessage,
  installOAuthHandOver,
  INVALID_RESPONSE_MESSAGE,
  MISSING_MEMBER_OR_TOKEN_MESSAGE,
  normalizeOAuthPayload,
  type OAuthPayload,
} from './oauth-payload';
