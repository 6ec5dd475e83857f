// SPDX-License-Identifier: MIT
// The storage server's view of a real local folder: storage paths map below the user's root and
// can never reach outside it, through ".." or through a symbolic link.
import fs from 'node:fs/promises';
import path from 'node:path';

// The directory flag of the storage server's file modes (bit 31), as its listings report it.
export const DIRECTORY_FLAG = 0x80000000;

export class StorageError extends Error {
  constructor(status, message, error) {
    super(message);
    this.status = status;
    this.detail = error;
  }
}

/** The normalised absolute storage path of a query value. */
export function storagePath(value) {
  if (typeof value !== 'string' || value === '')
    throw new StorageError(400, 'The path is missing', 'path is required');
  if (value.includes('\0'))
    throw new StorageError(400, 'The path is invalid', 'path contains a NUL character');
  return path.posix.normalize(`/${value}`).replace(/(.)\/+$/, '$1');
}

async function realRoot(root) {
  return fs.realpath(root);
}

function inside(root, candidate) {
  return candidate === root || candidate.startsWith(root + path.sep);
}

/** The local path of an existing file or folder, after following every link. */
async function resolveExisting(root, storage) {
  const base = await realRoot(root);
  let real;
  try {
    real = await fs.realpath(path.join(base, storage));
  } catch (error) {
    throw notFound(storage, error);
  }
  if (!inside(base, real)) throw notFound(storage);
  return real;
}

function notFound(storage, error) {
  return new StorageError(404, `"${storage}" does not exist`, error?.code ?? 'ENOENT');
}

function entryOf(name, stats) {
  const folder = stats.isDirectory();
  return {
    name,
    size: folder ? 0 : stats.size,
    mode: ((folder ? DIRECTORY_FLAG : 0) | (stats.mode & 0o777)) >>> 0,
    last_modified: stats.mtime.toISOString(),
  };
}

export async function listFolder(root, storage) {
  const local = await resolveExisting(root, storage);
  const stats = await fs.stat(local);
  if (!stats.isDirectory()) throw new StorageError(400, `"${storage}" is not a folder`, 'ENOTDIR');
  const names = (await fs.readdir(local)).sort();
  const entries = [];
  for (const name of names) {
    try {
      const real = await fs.realpath(path.join(local, name));
      if (!inside(await realRoot(root), real)) continue;
      entries.push(entryOf(name, await fs.stat(real)));
    } catch {
      // Vanished meanwhile or a dangling link: not listed.
    }
  }
  return entries;
}

export async function createFolder(root, storage, { parents }) {
  const base = await realRoot(root);
  // The deepest existing ancestor decides where the new folders really land.
  let existing = storage;
  while (existing !== '/') {
    try {
      await fs.lstat(path.join(base, existing));
      break;
    } catch {
      existing = path.posix.dirname(existing);
    }
  }
  const real = await resolveExisting(root, existing);
  if (existing === storage) {
    if ((await fs.stat(real)).isDirectory() && parents) return;
    throw new StorageError(409, `"${storage}" already exists`, 'EEXIST');
  }
  const missing = path.posix.relative(existing, storage);
  if (!parents && missing.includes('/')) {
    throw new StorageError(404, `The parent folder of "${storage}" does not exist`, 'ENOENT');
  }
  try {
    await fs.mkdir(path.join(real, missing), { recursive: true });
  } catch (error) {
    throw new StorageError(400, `"${storage}" could not be created`, error.code ?? String(error));
  }
}

/** The file's bytes and the state they were read in (size and time, for the validators). */
export async function readStorageFile(root, storage) {
  const local = await resolveExisting(root, storage);
  const handle = await fs.open(local, 'r');
  try {
    const stats = await handle.stat();
    if (!stats.isFile()) throw new StorageError(400, `"${storage}" is not a file`, 'EISDIR');
    return { bytes: await handle.readFile(), stats };
  } finally {
    await handle.close();
  }
}
