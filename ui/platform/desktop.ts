import type { CloseBehavior } from './contract';
import { invoke } from './core';

/** Sets the login start when `enabled` is given; answers whether the program starts at login. */
export function startAtLogin(enabled?: boolean): Promise<boolean> {
  return invoke('start_at_login', enabled === undefined ? {} : { enabled });
}

/** What closing the main window will do: hide it to the tray, or end the program. */
export function closeBehavior(): Promise<CloseBehavior> {
  return invoke('get_close_behavior');
}

/** Opens a downloaded file, or the local folder itself, with the desktop's default application. */
export function openLocalPath(path: string, root: string): Promise<null> {
  return invoke('open_local_path', { path, root });
}

/** Shows a downloaded file in the file manager. */
export function showInFolder(path: string, root: string): Promise<null> {
  return invoke('show_in_folder', { path, root });
}
