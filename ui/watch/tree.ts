import { folderNameProblem, isFolderEntry, ListingError, type RemoteEntry } from '../storage';
import { failureKindOf, type FailureKind } from './failures';

/** Levels of subfolders below the watch folder that are watched. */
export const MAX_SUBFOLDER_DEPTH = 8;
/** Subfolders listed at each poll, at most. */
export const MAX_SUBFOLDERS = 500;
/** Listings of one poll in flight at once. */
export const LISTING_CONCURRENCY = 4;

export type TreeLimit = 'depth' | 'folders';

/** A subfolder that is not followed: its name cannot be made locally, or it could not be listed. */
export interface SkippedFolder {
  name: string;
  path: string;
  message: string;
  /** What is known of the failure besides its text, when it has a kind. */
  kind?: FailureKind;
}

export interface TreeListing {
  /** Every file of the tree: the watch folder's first, in listing order, then each folder's. */
  files: RemoteEntry[];
  skipped: SkippedFolder[];
  /** The first limit that kept folders from being listed, if any. */
  limit: TreeLimit | null;
}

export interface TreeOptions {
  maxDepth?: number;
  maxFolders?: number;
  concurrency?: number;
  /** A subfolder's listing failure that must fail the whole poll (an outage, a lost session). */
  isFatal?: (error: unknown) => boolean;
}

export function unsafeFolderMessage(name: string, problem: string): string {
  return `Unsafe folder name: ${name} (${problem})`;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Lists the watch folder and the folders below it, breadth first with a few listings in flight,
 * up to a depth and a number of folders. A folder whose name cannot be made locally is never
 * entered; it is reported instead, and so is a subfolder whose listing failed.
 */
export async function listTree(
  list: (folder: string) => Promise<RemoteEntry[]>,
  root: string,
  options: TreeOptions = {},
): Promise<TreeListing> {
  const maxDepth = options.maxDepth ?? MAX_SUBFOLDER_DEPTH;
  const maxFolders = options.maxFolders ?? MAX_SUBFOLDERS;
  const concurrency = Math.max(1, options.concurrency ?? LISTING_CONCURRENCY);
  const isFatal = options.isFatal ?? (() => false);
  const result: TreeListing = { files: [], skipped: [], limit: null };
  const noteLimit = (limit: TreeLimit) => {
    result.limit ??= limit;
  };

  let level: { path: string; depth: number }[] = [{ path: root, depth: 0 }];
  let folders = 0;
  while (level.length > 0) {
    const listings: (RemoteEntry[] | undefined)[] = level.map(() => undefined);
    let next = 0;
    const worker = async () => {
      while (next < level.length) {
        const index = next++;
        const folder = level[index];
        if (folder === undefined) return;
        try {
          listings[index] = await list(folder.path);
        } catch (error) {
          // The watch folder itself, and any failure that concerns every folder, end the poll.
          if (folder.depth === 0 || isFatal(error)) throw error;
          // Removed between the listing of its parent and its own: nothing to say.
          if (error instanceof ListingError && error.status === 404) continue;
          const name = folder.path.slice(folder.path.lastIndexOf('/') + 1);
          const kind = failureKindOf(error);
          result.skipped.push({
            name,
            path: folder.path,
            message: messageOf(error),
            ...(kind === undefined ? {} : { kind }),
          });
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(concurrency, level.length) }, () => worker()));

    const below: { path: string; depth: number }[] = [];
    level.forEach((folder, index) => {
      for (const entry of listings[index] ?? []) {
        if (!isFolderEntry(entry)) {
          result.files.push(entry);
          continue;
        }
        const problem = folderNameProblem(String(entry.name));
        if (problem !== null) {
          result.skipped.push({
            name: String(entry.name),
            path: entry.path,
            message: unsafeFolderMessage(String(entry.name), problem),
          });
        } else if (folder.depth + 1 > maxDepth) {
          noteLimit('depth');
        } else if (folders >= maxFolders) {
          noteLimit('folders');
        } else {
          folders += 1;
          below.push({ path: entry.path, depth: folder.depth + 1 });
        }
      }
    });
    level = below;
  }
  return result;
}

/**
 * The folders between the watch folder and a file, as local folder names; empty for a file of the
 * watch folder itself. Each name is checked again, so a path that was never listed cannot climb.
 */
export function relativeFolders(watchFolder: string, filePath: string): string[] {
  let base = watchFolder;
  while (base.length > 1 && base.endsWith('/')) base = base.slice(0, -1);
  const prefix = base === '/' ? '/' : `${base}/`;
  if (!filePath.startsWith(prefix)) throw new Error(`Not in the watch folder: ${filePath}`);
  const segments = filePath.slice(prefix.length).split('/');
  segments.pop();
  for (const segment of segments) {
    const problem = folderNameProblem(segment);
    if (problem !== null) throw new Error(unsafeFolderMessage(segment, problem));
  }
  return segments;
}
