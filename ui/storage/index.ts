export {
  StorageClient,
  storageProxyBase,
  type DownloadRequest,
  type StorageRequestOptions,
} from './client';
export {
  encodeStoragePath,
  isFolderEntry,
  isInStorage,
  joinStoragePath,
  STORAGE_ROOT,
  type RemoteEntry,
} from './paths';
