import { invoke, isCorePresent } from '../platform';

/** Opens a web address in the user's browser, never inside the program's window. */
export async function openExternalUrl(url: string): Promise<void> {
  if (isCorePresent()) {
    await invoke('open_external_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
