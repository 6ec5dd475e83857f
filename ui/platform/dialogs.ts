import type { CommandArgs } from './contract';
import { invoke } from './core';

export type OpenDialogOptions = CommandArgs<'dialog.open'>;
export type MessageDialogOptions = CommandArgs<'dialog.message'>;
export type SaveDialogOptions = CommandArgs<'dialog.save'>;

/** The chosen path, or null when the user cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return invoke('dialog.open', options);
}

export async function messageDialog(options: MessageDialogOptions): Promise<void> {
  await invoke('dialog.message', options);
}

/** The chosen path, or null when the user cancelled. */
export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('dialog.save', options);
}
