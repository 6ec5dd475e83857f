import { listen } from './core';

/** The system's connectivity changes; returns the removal of the handler. */
export function onNetworkChanged(handler: (online: boolean) => void): () => void {
  return listen('network-changed', ({ online }) => {
    handler(online);
  });
}
