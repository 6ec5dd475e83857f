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
