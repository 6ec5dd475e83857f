export const NO_LOCAL_FOLDER = 'Local destination folder is not set';

/**
 * The last segment of a listed name, so that every file lands directly in the local folder and no
 * name can reach outside it.
 */
export function safeFileName(name: string): string {
  const segments = name
    .replaceAll('\\', '/')
    .trim()
    .split('/')
    .filter((segment) => segment !== '' && segment !== '.');
  if (segments.includes('..')) throw new Error(`Unsafe file name: ${name}`);
  const last = segments.at(-1);
  if (last === undefined || last.includes('\0')) throw new Error(`Invalid file name: ${name}`);
  return last;
}

export function localTargetPath(localFolder: string, name: string): string {
  const fileName = safeFileName(name);
  let end = localFolder.length;
  while (end > 0 && localFolder[end - 1] === '/') end -= 1;
  if (end === 0) throw new Error(NO_LOCAL_FOLDER);
  return `${localFolder.slice(0, end)}/${fileName}`;
}
