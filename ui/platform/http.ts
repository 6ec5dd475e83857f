import type { HeaderList, HttpResponseData } from './contract';
import { invoke } from './core';

export interface HttpRequest {
  method: string;
  url: string;
  headers?: HeaderList;
  body?: string | null;
  /** The digest of an answer already held: an equal answer then comes without its body. */
  knownDigest?: string;
  /** The body is read as JSON: one well-formed JSON value then comes parsed, as `json`. */
  json?: boolean;
  /** Aborting cancels the request in the core; the call then fails with the core's text. */
  signal?: AbortSignal;
}

let nextRequest = 0;

function newRequestId(): string {
  nextRequest += 1;
  return `req-${Date.now().toString(36)}-${nextRequest.toString(36)}`;
}

/**
 * Sends a request through the core's HTTP client, which only reaches addresses on its allow-list.
 * Fails with the core's text for a refused address or a transport failure; any HTTP status is an
 * answer, not a failure.
 */
export async function httpFetch(request: HttpRequest): Promise<HttpResponseData> {
  const requestId = newRequestId();
  const { signal } = request;
  signal?.throwIfAborted();
  const cancel = () => {
    invoke('http.cancel', { requestId }).catch(() => undefined);
  };
  signal?.addEventListener('abort', cancel, { once: true });
  try {
    return await invoke('http.fetch', {
      requestId,
      method: request.method,
      url: request.url,
      headers: request.headers ?? [],
      body: request.body ?? null,
      ...(request.knownDigest === undefined ? {} : { knownDigest: request.knownDigest }),
      ...(request.json === true ? { json: true } : {}),
    });
  } finally {
    signal?.removeEventListener('abort', cancel);
  }
}
