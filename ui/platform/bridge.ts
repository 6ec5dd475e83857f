// The handle that the core injects into the main window at document start. Only this folder may
// touch it; everything else goes through the typed wrappers in ./index.ts.

export interface CoreBridge {
  /** Calls a command or service operation; rejects with an Error carrying the core's text. */
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Registers an event handler and returns the function that removes it. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** Sends an event to every listener of every window. */
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __corvellaCore?: CoreBridge;
  }
}

/** The injected handle, or undefined in an ordinary browser. Read on every call, never cached. */
export function currentBridge(): CoreBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const bridge = window.__corvellaCore;
  return bridge !== undefined && bridge !== null && typeof bridge.invoke === 'function'
    ? bridge
    : undefined;
}
