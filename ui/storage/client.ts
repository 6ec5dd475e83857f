import {
  apiFetch,
  BackendUnreachableError,
  backendBase,
  SessionInvalidatedError,
  type ApiResponse,
  type Session,
  type SessionExchange,
} from '../session';
import { encodeStoragePath, shownName, STORAGE_ROOT, type RemoteEntry } from './paths';

export const NOT_A_LIST_MESSAGE = 'The folder listing is not a list';

export function listFailedMessage(status: number): string {
  return `Failed to list folder (${status})`;
}

export function createFailedMessage(status: number): string {
  return `Failed to create folder (${status})`;
}

export interface StorageRequestOptions {
  method?: string;
  headers?: Record<string, string>;
  /** The digest of an answer already held: an equal answer then comes without its body. */
  knownDigest?: string;
  /** The answer is read as JSON. */
  json?: boolean;
}

/**
 * A listing, or word that it is byte for byte the one of `knownDigest` (no `entries`).
 * `digest` is absent when the core gave none: such a listing can never be called unchanged.
 */
export interface ListingAnswer {
  digest: string | undefined;
  entries: RemoteEntry[] | undefined;
}

/** Where and how the core fetches one file. */
export type DownloadRequest =
  | { mode: 'direct'; url: string; apiKey: string; serverUrl: string }
  | { mode: 'proxied'; url: string; accessToken: string; serverUrl: string };

/** A listing the backend answered with another status than success; the status says why. */
export class ListingError extends Error {
  readonly status: number;

  constructor(status: number) {
    super(listFailedMessage(status));
    this.name = 'ListingError';
    this.status = status;
  }
}

type SessionKeeper = Pick<
  SessionExchange,
  'freshSession' | 'forceExchange' | 'applySession' | 'signalInvalidated'
>;

export function storageProxyBase(): string {
  return `${backendBase()}/api/sftpgo-user`;
}

function withoutTrailingSlash(address: string): string {
  return address.endsWith('/') ? address.slice(0, -1) : address;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Listings and folder creation through the backend's storage proxy, and the route of each
 * download. Every call takes the shell's live session, which renewals update in place.
 */
export class StorageClient {
  readonly #sessions: SessionKeeper;

  constructor(sessions: SessionKeeper) {
    this.#sessions = sessions;
  }

  /**
   * One proxied request with a session that is renewed first when due, and renewed and retried
   * once when the proxy answers 401.
   */
  async storageRequest(
    live: Session,
    relativePath: string,
    options: StorageRequestOptions = {},
  ): Promise<ApiResponse> {
    await this.#sessions.applySession(live, await this.#sessions.freshSession(live));
    const url = `${storageProxyBase()}/${relativePath.startsWith('/') ? relativePath.slice(1) : relativePath}`;
    const send = () =>
      apiFetch(url, {
        method: options.method ?? 'GET',
        headers: this.#headers(live, options),
        ...(options.knownDigest === undefined ? {} : { knownDigest: options.knownDigest }),
        ...(options.json === true ? { json: true } : {}),
      });

    const first = await send();
    if (first.status !== 401) return first;

    try {
      await this.#sessions.applySession(live, await this.#sessions.forceExchange(live));
    } catch (error) {
      // Out of reach is not a refusal: the session is kept and the shell waits for the network.
      if (error instanceof BackendUnreachableError) throw error;
      if (!(error instanceof SessionInvalidatedError)) this.#sessions.signalInvalidated();
      throw new SessionInvalidatedError();
    }
    const second = await send();
    if (!second.ok) {
      this.#sessions.signalInvalidated();
      throw new SessionInvalidatedError();
    }
    return second;
  }

  async listFolder(live: Session, folder: string): Promise<RemoteEntry[]> {
    return (await this.listFolderUnlessUnchanged(live, folder)).entries ?? [];
  }

  /**
   * `listFolder`, except that a listing whose bytes have the digest `knownDigest` is neither sent
   * by the core nor parsed here: the answer then has no `entries`.
   */
  async listFolderUnlessUnchanged(
    live: Session,
    folder: string,
    knownDigest?: string,
  ): Promise<ListingAnswer> {
    const listed = folder === '' ? STORAGE_ROOT : folder;
    const response = await this.storageRequest(live, `dirs?path=${encodeStoragePath(listed)}`, {
      ...(knownDigest === undefined ? {} : { knownDigest }),
      json: true,
    });
    if (!response.ok) throw new ListingError(response.status);
    if (knownDigest !== undefined && response.unchanged && response.digest === knownDigest) {
      return { digest: knownDigest, entries: undefined };
    }
    return { digest: response.digest, entries: this.#entries(listed, await response.json()) };
  }

  #entries(listed: string, body: unknown): RemoteEntry[] {
    if (!Array.isArray(body)) throw new Error(NOT_A_LIST_MESSAGE);
    const prefix = listed === '/' ? '/' : `${listed}/`;
    // The parsed objects belong to this call alone, so the path is added in place: a copy of
    // each entry costs more than the rest of a large listing's handling.
    return body.map((element: unknown) => {
      const entry = isRecord(element) ? element : {};
      // A name that is no text is refused later; its path only has to label it, and String() of
      // a parsed object can throw (an object whose "toString" member is not a function).
      const { name } = entry;
      entry.path = prefix + (typeof name === 'string' ? name : shownName(name));
      return entry as RemoteEntry;
    });
  }

  async createFolder(live: Session, path: string): Promise<void> {
    const response = await this.storageRequest(
      live,
      `dirs?path=${encodeStoragePath(path)}&mkdir_parents=true`,
      { method: 'POST', headers: { 'Content-Type': 'application/json' } },
    );
    if (response.ok) return;
    const text = await response.text().catch(() => '');
    throw new Error(text.trim() === '' ? createFailedMessage(response.status) : text);
  }

  /**
   * The route of one download: straight to the storage server when the session has a direct
   * key, else through the proxy. Without a key a new exchange is tried first, in case the
   * backend now hands one out.
   */
  async buildDownloadRequest(live: Session, filePath: string): Promise<DownloadRequest> {
    let session = await this.#sessions.freshSession(live);
    if (session.directApiKey === undefined || session.directApiKey === '') {
      session = await this.#sessions.forceExchange(live);
    }
    await this.#sessions.applySession(live, session);
    const encoded = encodeStoragePath(filePath);
    const { directApiKey } = session;
    if (directApiKey !== undefined && directApiKey !== '') {
      return {
        mode: 'direct',
        url: `${withoutTrailingSlash(session.serverUrl)}/api/v2/user/files?path=${encoded}`,
        apiKey: directApiKey,
        serverUrl: session.serverUrl,
      };
    }
    return {
      mode: 'proxied',
      url: `${storageProxyBase()}/files?path=${encoded}`,
      accessToken: session.accessToken,
      serverUrl: session.serverUrl,
    };
  }

  #headers(live: Session, options: StorageRequestOptions): Record<string, string> {
    const headers: Record<string, string> = {};
    for (const [name, value] of Object.entries(options.headers ?? {})) {
      const lower = name.toLowerCase();
      if (lower !== 'authorization' && lower !== 'x-server-url') headers[name] = value;
    }
    headers.Authorization = `Bearer ${live.accessToken}`;
    headers['X-Server-Url'] = live.serverUrl;
    return headers;
  }
}
