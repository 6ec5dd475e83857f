import { buildConfig, httpFetch, type HeaderList, type HttpResponseData } from '../platform';

export interface ApiRequestOptions {
  method?: string;
  headers?: Record<string, string> | HeaderList;
  body?: string | null;
  signal?: AbortSignal;
  /** The digest of an answer already held: an equal answer then comes without its body. */
  knownDigest?: string;
  /** The answer is read with `json()`: the core then hands a JSON body over already parsed. */
  json?: boolean;
}

/** The answer of one request, read like a fetch Response. */
export class ApiResponse {
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly headers: HeaderList;
  /** SHA-256 of the body, when the core gave one. */
  readonly digest: string | undefined;
  /** The body equals the one of the request's `knownDigest` and was not sent again. */
  readonly unchanged: boolean;
  readonly #body: string | undefined;
  /** The body's value as the core parsed it, when it came so. */
  readonly #value: { parsed: unknown } | undefined;

  constructor(data: HttpResponseData) {
    this.status = data.status;
    this.statusText = data.statusText;
    this.url = data.url;
    this.headers = data.headers;
    this.digest = data.digest === undefined || data.digest === '' ? undefined : data.digest;
    this.unchanged = data.unchanged === true && this.digest !== undefined;
    this.#body = data.body;
    this.#value = data.json === undefined ? undefined : { parsed: data.json };
  }

  get ok(): boolean {
    return this.status >= 200 && this.status <= 299;
  }

  /** The first header of that name, in any letter case, or null. */
  header(name: string): string | null {
    const wanted = name.toLowerCase();
    return this.headers.find(([key]) => key.toLowerCase() === wanted)?.[1] ?? null;
  }

  text(): Promise<string> {
    if (this.#body !== undefined) return Promise.resolve(this.#body);
    // A body that came parsed is written again: the same value, not always the same bytes.
    return Promise.resolve(this.#value === undefined ? '' : JSON.stringify(this.#value.parsed));
  }

  /** A body that came parsed is that one value, not a new parse at each call. */
  async json(): Promise<unknown> {
    if (this.#body === undefined && this.#value !== undefined) return this.#value.parsed;
    return JSON.parse(await this.text()) as unknown;
  }
}

export function invalidApiUrlMessage(url: string): string {
  return `Invalid API URL. The build setting CORVELLA_BACKEND_BASE must hold the web site's address and start with "https://" (got "${url}").`;
}

/** The backend base of this build, without its trailing "/". */
export function backendBase(): string {
  const base = buildConfig.backendBase;
  return base.endsWith('/') ? base.slice(0, -1) : base;
}

function headerList(headers: ApiRequestOptions['headers']): HeaderList {
  if (headers === undefined) return [];
  return Array.isArray(headers) ? headers : Object.entries(headers);
}

/**
 * Every request to the backend leaves through the core's HTTP client, so that its allow-list
 * applies and the web view's own network stack is never used.
 */
export async function apiFetch(url: string, options: ApiRequestOptions = {}): Promise<ApiResponse> {
  if (!/^https?:\/\//i.test(url)) {
    throw new Error(invalidApiUrlMessage(url));
  }
  const data = await httpFetch({
    method: options.method ?? 'GET',
    url,
    headers: headerList(options.headers),
    body: options.body ?? null,
    ...(options.signal === undefined ? {} : { signal: options.signal }),
    ...(options.knownDigest === undefined ? {} : { knownDigest: options.knownDigest }),
    ...(options.json === true ? { json: true } : {}),
  });
  return new ApiResponse(data);
}
