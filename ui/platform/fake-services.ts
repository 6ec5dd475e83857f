// In-memory stand-ins for the core's services, played through a FakeCore. Each class registers
// its answers on the core it is given and keeps what a test needs to look at.

import type {
  HttpRequestArgs,
  HttpResponseData,
  JsonValue,
  NotificationPermission,
  WindowSize,
} from './contract';
import type { FakeCore } from './fake';

class ScriptedFailures {
  readonly #failures = new Map<string, string>();

  /** Makes every later call of `operation` fail with `message` until `heal`. */
  fail(operation: string, message: string): void {
    this.#failures.set(operation, message);
  }

  heal(operation?: string): void {
    if (operation === undefined) this.#failures.clear();
    else this.#failures.delete(operation);
  }

  check(operation: string): void {
    const message = this.#failures.get(operation);
    if (message !== undefined) throw new Error(message);
  }
}

interface StoreFile {
  /** The document as the core holds it; null until the file is loaded. */
  doc: Map<string, JsonValue> | null;
  /** The file's content on disk, or null when there is no file. */
  disk: string | null;
  /** Members set on their own since the file was last written whole: key, member, value. */
  journal: [string, string, JsonValue][];
}

function asObject(value: JsonValue | undefined): Record<string, JsonValue> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? value : {};
}

const UNREADABLE = '\u0000 not JSON';

/** The key-value store: documents in memory, files as JSON texts. */
export class FakeStore extends ScriptedFailures {
  readonly files = new Map<string, StoreFile>();
  /** Every save, in order, by file name. */
  readonly saves: string[] = [];
  /** Every member set on its own, in order, as file name and key. */
  readonly memberSets: [string, string][] = [];

  constructor(core: FakeCore) {
    super();
    const doc = (path: string): Map<string, JsonValue> => {
      const file = this.files.get(path);
      if (file?.doc == null) throw new Error(`fake store: ${path} is not loaded`);
      return file.doc;
    };
    const load = (path: string) => {
      const file = this.#fold(path);
      let damaged = false;
      file.doc = new Map();
      if (file.disk !== null) {
        try {
          const parsed: unknown = JSON.parse(file.disk);
          if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
            throw new Error('not an object');
          }
          file.doc = new Map(Object.entries(parsed as Record<string, JsonValue>));
        } catch {
          damaged = true;
          file.disk = null;
        }
      }
      return { damaged };
    };
    const op = <T>(name: string, run: () => T) => {
      this.check(name);
      return run();
    };
    core
      .answer('store.load', ({ path }) => op('load', () => load(path)))
      .answer('store.reload', ({ path }) => op('reload', () => load(path)))
      .answer('store.get', ({ path, key }) => op('get', () => doc(path).get(key) ?? null))
      .answer('store.set', ({ path, key, value }) =>
        op('set', () => {
          doc(path).set(key, value as JsonValue);
          return null;
        }),
      )
      .answer('store.has', ({ path, key }) => op('has', () => doc(path).has(key)))
      .answer('store.delete', ({ path, key }) => op('delete', () => doc(path).delete(key)))
      .answer('store.clear', ({ path }) =>
        op('clear', () => {
          doc(path).clear();
          return null;
        }),
      )
      .answer('store.reset', ({ path }) =>
        op('reset', () => {
          doc(path).clear();
          return null;
        }),
      )
      .answer('store.keys', ({ path }) => op('keys', () => [...doc(path).keys()]))
      .answer('store.values', ({ path }) => op('values', () => [...doc(path).values()]))
      .answer('store.entries', ({ path }) => op('entries', () => [...doc(path).entries()]))
      .answer('store.length', ({ path }) => op('length', () => doc(path).size))
      .answer('store.save', ({ path }) =>
        op('save', () => {
          const file = this.#file(path);
          file.disk = JSON.stringify(Object.fromEntries(doc(path)));
          file.journal = [];
          this.saves.push(path);
          return null;
        }),
      )
      .answer('store.setMember', ({ path, key, member, value }) =>
        op('setMember', () => {
          // The core's journal: the change is on the disk beside the file, folded in when read.
          const record = doc(path);
          this.#file(path).journal.push([key, member, value as JsonValue]);
          record.set(key, { ...asObject(record.get(key)), [member]: value as JsonValue });
          this.memberSets.push([path, key]);
          return null;
        }),
      );
  }

  /** Puts a file on disk, as a previous run would have left it. */
  seed(path: string, content: Record<string, unknown>): this {
    const file = this.#file(path);
    file.disk = JSON.stringify(content);
    file.journal = [];
    return this;
  }

  /** Puts an unreadable file on disk. */
  seedDamaged(path: string): this {
    const file = this.#file(path);
    file.disk = UNREADABLE;
    file.journal = [];
    return this;
  }

  /** What the file on disk holds, or undefined when there is none. */
  onDisk(path: string): Record<string, unknown> | undefined {
    if (!this.files.has(path)) return undefined;
    const { disk } = this.#fold(path);
    return disk == null ? undefined : (JSON.parse(disk) as Record<string, unknown>);
  }

  /** The file with its journal folded in, as the core reads it. */
  #fold(path: string): StoreFile {
    const file = this.#file(path);
    if (file.journal.length === 0) return file;
    let record: Record<string, JsonValue> = {};
    try {
      record = asObject(file.disk === null ? {} : (JSON.parse(file.disk) as JsonValue));
    } catch {
      // An unreadable file is set aside by the core; the journal lands in an empty one.
    }
    for (const [key, member, value] of file.journal) {
      record[key] = { ...asObject(record[key]), [member]: value };
    }
    file.disk = JSON.stringify(record);
    file.journal = [];
    return file;
  }

  #file(path: string): StoreFile {
    let file = this.files.get(path);
    if (file === undefined) {
      file = { doc: null, disk: null, journal: [] };
      this.files.set(path, file);
    }
    return file;
  }
}

/** The credential store's one item. */
export class FakeCredentials extends ScriptedFailures {
  secret: string | null = null;

  constructor(core: FakeCore) {
    super();
    core
      .answer('credentials.get', () => {
        this.check('get');
        return this.secret;
      })
      .answer('credentials.set', ({ secret }) => {
        this.check('set');
        this.secret = secret;
        return null;
      })
      .answer('credentials.delete', () => {
        this.check('delete');
        this.secret = null;
        return null;
      });
  }
}

export type FakeHttpReply = { status: number; body?: string; headers?: [string, string][] };
export type FakeHttpAnswer =
  | FakeHttpReply
  | { error: string }
  | ((request: HttpRequestArgs) => FakeHttpReply | Promise<FakeHttpReply>);

/** Matches "METHOD prefix", a bare URL prefix, a pattern, or any request for which it is true. */
export type FakeHttpMatch = string | RegExp | ((request: HttpRequestArgs) => boolean);

interface Route {
  match: FakeHttpMatch;
  answer: FakeHttpAnswer;
  once: boolean;
}

function matches(match: FakeHttpMatch, request: HttpRequestArgs): boolean {
  if (typeof match === 'function') return match(request);
  if (match instanceof RegExp) return match.test(request.url);
  const space = match.indexOf(' ');
  if (space > 0 && /^[A-Z]+$/.test(match.slice(0, space))) {
    return (
      request.method === match.slice(0, space) && request.url.startsWith(match.slice(space + 1))
    );
  }
  return request.url.startsWith(match);
}

/** A JSON answer. */
export function jsonReply(status: number, body: unknown): FakeHttpReply {
  return {
    status,
    body: JSON.stringify(body),
    headers: [['content-type', 'application/json']],
  };
}

const STATUS_TEXT: Record<number, string> = {
  200: 'OK',
  201: 'Created',
  401: 'Unauthorized',
  404: 'Not Found',
  405: 'Method Not Allowed',
  500: 'Internal Server Error',
  502: 'Bad Gateway',
};

/** The HTTP client: scripted answers, tried newest "once" first, then in the order added. */
function parsedOrUndefined(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export class FakeHttp {
  /** Every request, in order. */
  readonly requests: HttpRequestArgs[] = [];
  /** Answers sent without their body because the request already held it. */
  unchangedAnswers = 0;
  readonly #routes: Route[] = [];
  readonly #inFlight = new Map<string, (error: Error) => void>();

  constructor(core: FakeCore) {
    core
      .answer('http.fetch', (request) => this.#fetch(request))
      .answer('http.cancel', ({ requestId }) => {
        this.#inFlight.get(requestId)?.(new Error('request cancelled'));
        return null;
      });
  }

  /** Answers every matching request. */
  on(match: FakeHttpMatch, answer: FakeHttpAnswer): this {
    this.#routes.push({ match, answer, once: false });
    return this;
  }

  /** Answers the next matching request only; queued answers are used in the order added. */
  once(match: FakeHttpMatch, answer: FakeHttpAnswer): this {
    this.#routes.push({ match, answer, once: true });
    return this;
  }

  async #fetch(request: HttpRequestArgs): Promise<HttpResponseData> {
    this.requests.push(request);
    let index = this.#routes.findIndex((route) => route.once && matches(route.match, request));
    if (index < 0) {
      index = this.#routes.findIndex((route) => !route.once && matches(route.match, request));
    }
    const route = this.#routes[index];
    if (route === undefined) {
      throw new Error(`fake http: no answer for ${request.method} ${request.url}`);
    }
    if (route.once) this.#routes.splice(index, 1);
    const { answer } = route;
    if (typeof answer !== 'function' && 'error' in answer) throw new Error(answer.error);
    const pending =
      typeof answer === 'function' ? Promise.resolve(answer(request)) : Promise.resolve(answer);
    const reply = await new Promise<FakeHttpReply>((resolve, reject) => {
      this.#inFlight.set(request.requestId, reject);
      pending.then(resolve, reject);
    }).finally(() => this.#inFlight.delete(request.requestId));
    const body = reply.body ?? '';
    // Stands in for the core's SHA-256: equal bodies have equal digests, and no others do.
    const digest = `fake-digest:${body}`;
    const unchanged = request.knownDigest === digest;
    if (unchanged) this.unchangedAnswers += 1;
    const head = {
      status: reply.status,
      statusText: STATUS_TEXT[reply.status] ?? '',
      url: request.url,
      headers: reply.headers ?? [],
      digest,
      unchanged,
    };
    // As the core: a body asked for as JSON comes parsed when it is one JSON value, else as text.
    if (request.json === true && !unchanged) {
      const json = parsedOrUndefined(body);
      if (json !== undefined) return { ...head, json };
    }
    return { ...head, body: unchanged ? '' : body };
  }
}

/** Desktop notifications with a permission decision that a test sets. */
export class FakeNotifications {
  permission: NotificationPermission = 'default';
  /** The decision a permission request leads to. */
  answerToRequest: NotificationPermission = 'granted';
  requests = 0;
  readonly shown: { title: string; body?: string; path?: string }[] = [];

  constructor(core: FakeCore) {
    core
      .answer('notification.isPermissionGranted', () => this.permission === 'granted')
      .answer('notification.requestPermission', () => {
        this.requests += 1;
        if (this.permission !== 'granted') this.permission = this.answerToRequest;
        return this.permission;
      })
      .answer('notification.notify', (note) => {
        this.shown.push(note);
        return null;
      });
  }
}

/** Dialogs: chosen paths are queued by the test; messages are recorded. */
export class FakeDialogs {
  /** Answers of the next open or save dialogs, in order; null when empty (cancelled). */
  readonly choices: (string | null)[] = [];
  readonly messages: { title?: string; message: string; kind?: string }[] = [];

  constructor(core: FakeCore) {
    const next = () => this.choices.shift() ?? null;
    core
      .answer('dialog.open', next)
      .answer('dialog.save', next)
      .answer('dialog.message', (message) => {
        this.messages.push(message);
        return null;
      });
  }
}

/** The calling window. */
export class FakeWindow {
  inner: WindowSize = { width: 800, height: 600 };
  position = { x: 0, y: 0 };
  workArea = { x: 0, y: 0, width: 1280, height: 800 };
  maximized = false;
  visible = true;
  focusRequests = 0;
  siteDataClears = 0;

  constructor(core: FakeCore) {
    const act = (change: () => void) => () => {
      change();
      return null;
    };
    core
      .answer('window.innerSize', () => this.inner)
      .answer('window.outerSize', () => ({
        width: this.inner.width,
        height: this.inner.height + 28,
      }))
      .answer('window.setSize', (size) => {
        this.inner = { width: size.width, height: size.height };
        return null;
      })
      .answer('window.position', () => this.position)
      .answer('window.move', (position) => {
        this.position = { x: position.x, y: position.y };
        return null;
      })
      .answer('window.isMaximized', () => this.maximized)
      .answer('window.workArea', () => this.workArea)
      .answer(
        'window.unmaximize',
        act(() => (this.maximized = false)),
      )
      .answer(
        'window.show',
        act(() => (this.visible = true)),
      )
      .answer(
        'window.hide',
        act(() => (this.visible = false)),
      )
      .answer(
        'window.setFocus',
        act(() => (this.focusRequests += 1)),
      )
      .answer(
        'window.clearSiteData',
        act(() => {
          this.siteDataClears += 1;
          localStorage.clear();
          sessionStorage.clear();
        }),
      );
  }
}
