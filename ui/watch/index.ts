export {
  AlertBatcher,
  burstBody,
  burstFolder,
  burstTitle,
  deliverAlerts,
  DOWNLOADED_TITLE,
  notifyBurst,
  notifyDownloaded,
  type Alert,
} from './alerts';
export {
  HEARTBEAT_INTERVAL_MS,
  isNewOrGrown,
  MAX_PARALLEL_DOWNLOADS,
  WATCH_FOLDER_ROW,
  WatchEngine,
  type DownloadRecord,
  type WatchCallbacks,
  type WatchEngineDeps,
} from './engine';
export {
  addFailure,
  classifyFailure,
  clearFailureOf,
  explainStatus,
  extractJsonMessage,
  failureKindOf,
  makeFailure,
  makeRefusal,
  MAX_FAILURES,
  POLL_FAILED,
  REFUSED_TITLE,
  UNKNOWN_ERROR,
  type DownloadFailure,
  type FailureClass,
  type FailureKind,
} from './failures';
export { localTargetPath, NO_LOCAL_FOLDER, refusalText, safeFileName } from './local-path';
export { runLimited } from './run-limited';
export { sighting, STABLE_POLLS, type PendingFile, type Sighting } from './stability';
export {
  percentDone,
  progressed,
  startedTransfer,
  transferLabel,
  type Transfer,
} from './transfers';
export { isOutage, outageLine } from './outage';
export {
  LISTING_CONCURRENCY,
  listTree,
  MAX_SUBFOLDER_DEPTH,
  MAX_SUBFOLDERS,
  relativeFolders,
  unsafeFolderMessage,
  type SkippedFolder,
  type TreeLimit,
  type TreeListing,
} from './tree';
