export {
  StorageClient,
  storageProxyBase,
  type DownloadRequest,
  type ListingAnswer,
  type StorageRequestOptions,
} from './client';
export {
  encodeStoragePath,
  FOLDER_NAME_TEXT,
  folderNameProblem,
  isFolderEntry,
  isInStorage,
  joinStoragePath,
  MAX_FOLDER_NAME_BYTES,
  normalizeStoragePath,
  STORAGE_ROOT,
  type RemoteEntry,
} from './paths';
