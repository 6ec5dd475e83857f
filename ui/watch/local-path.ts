import { MAX_NAME_BYTES, nameProblem, shownName, utf8Length, type NameRefusal } from '../storage';

export const NO_LOCAL_FOLDER = 'Local destination folder is not set';

/** Why a listed file is not downloaded, naming it in a form that is safe to show. */
export function refusalText(refusal: NameRefusal, name: unknown): string {
  const shown = `"${shownName(name)}"`;
  switch (refusal) {
    case 'notText':
      return `Not downloaded: the listing gives this file a name that is not text (${shownName(name)}).`;
    case 'empty':
      return 'Not downloaded: the listing gives this file an empty name.';
    case 'dots':
      return `Not downloaded: ${shown} is not a file name.`;
    case 'separator':
      return `Not downloaded: the name ${shown} contains "/" or "\\", which a file name cannot hold.`;
    case 'notUnicode':
      return `Not downloaded: the name ${shown} is not valid Unicode text.`;
    case 'control':
      return `Not downloaded: the name ${shown} contains a control character.`;
    case 'direction':
      return `Not downloaded: the name ${shown} contains a character that changes the direction of text, which can disguise the file's type.`;
    case 'tooLong':
      return `Not downloaded: the name ${shown} is ${utf8Length(name as string)} bytes long; a file name can have at most ${MAX_NAME_BYTES}.`;
    case 'reserved':
      return `Not downloaded: the name ${shown} has the form of the program's temporary files.`;
    case 'taken':
      return `Not downloaded: a file listed before it in the same folder has the same name, ${shown}.`;
  }
}

/** A listed name as the local file's name, exactly as listed, or the failure that refuses it. */
export function safeFileName(name: unknown): string {
  const problem = nameProblem(name);
  if (problem !== null) throw new Error(refusalText(problem, name));
  return name as string;
}

/** Every file lands directly in the local folder, under its listed name. */
export function localTargetPath(localFolder: string, name: unknown): string {
  const fileName = safeFileName(name);
  let end = localFolder.length;
  while (end > 0 && localFolder[end - 1] === '/') end -= 1;
  if (end === 0) throw new Error(NO_LOCAL_FOLDER);
  return `${localFolder.slice(0, end)}/${fileName}`;
}
