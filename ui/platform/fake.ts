// An in-memory stand-in for the core's handle, for tests. Values cross it as JSON, like they
// cross the real bridge, so a test sees what the core would see (undefined keys vanish, a value
// that JSON cannot carry fails the call).

import type { CoreBridge } from './bridge';
import type {
  CommandArgs,
  CommandName,
  CommandResult,
  CoreErrorCode,
  EventName,
  EventPayload,
} from './contract';
import {
  FakeCredentials,
  FakeDialogs,
  FakeHttp,
  FakeNotifications,
  FakeStore,
  FakeWindow,
} from './fake-services';

export {
  FakeCredentials,
  FakeDialogs,
  FakeHttp,
  FakeNotifications,
  FakeStore,
  FakeWindow,
  jsonReply,
  type FakeHttpAnswer,
  type FakeHttpMatch,
  type FakeHttpReply,
} from './fake-services';

/**
 * How the fake answers one command: a value, a failure (its text, and its kind when it matters:
 * `failed` unless told), or a function of the arguments.
 */
export type FakeAnswer<K extends CommandName> =
  | { value: CommandResult<K> }
  | FakeFailure
  | ((args: CommandArgs<K>) => CommandResult<K> | Promise<CommandResult<K>>);

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
}

export interface RecordedEmit {
  event: string;
  payload: unknown;
}

type Handler = (payload: unknown) => void;
/** A failure as the bridge relays it: an Error with the core's kind (and status) beside the text. */
export function coreFailure(message: string, code: CoreErrorCode, status?: number): Error {
  return Object.assign(new Error(message), { code, ...(status === undefined ? {} : { status }) });
}

export interface FakeFailure {
  error: string;
  code?: CoreErrorCode;
  status?: number;
}

type AnyAnswer = { value: unknown } | FakeFailure | ((args: unknown) => unknown);

function overJson(value: unknown): unknown {
  return value === undefined ? null : JSON.parse(JSON.stringify(value));
}

export class FakeCore {
  /** Every invoke, in order, with the arguments as the core would decode them. */
  readonly calls: RecordedCall[] = [];
  /** Every event the page emitted, in order. */
  readonly emitted: RecordedEmit[] = [];
  readonly bridge: CoreBridge;

  readonly #answers = new Map<string, AnyAnswer>();
  readonly #handlers = new Map<string, Set<Handler>>();

  constructor() {
    this.bridge = {
      invoke: (name, args) => this.#invoke(name, args),
      listen: (event, handler) => this.#listen(event, handler),
      emit: (event, payload) => this.#emit(event, payload),
    };
  }

  /** Sets the answer for every later call of `name`. Unanswered commands fail. */
  answer<K extends CommandName>(name: K, answer: FakeAnswer<K>): this {
    this.#answers.set(name, answer as AnyAnswer);
    return this;
  }

  /** The arguments of each call of `name`, in order. */
  callsOf<K extends CommandName>(name: K): CommandArgs<K>[] {
    return this.calls
      .filter((call) => call.name === name)
      .map((call) => call.args as CommandArgs<K>);
  }

  /** Delivers a core event to the page's handlers at once; returns how many ran. */
  fire<E extends EventName>(event: E, payload: EventPayload<E>): number {
    return this.#deliver(event, overJson(payload));
  }

  /** Plays the key-value store. */
  useStore(): FakeStore {
    return new FakeStore(this);
  }

  /** Plays the credential store. */
  useCredentials(): FakeCredentials {
    return new FakeCredentials(this);
  }

  /** Plays the HTTP client with scripted answers. */
  useHttp(): FakeHttp {
    return new FakeHttp(this);
  }

  /** Plays desktop notifications and records what was shown. */
  useNotifications(): FakeNotifications {
    return new FakeNotifications(this);
  }

  useDialogs(): FakeDialogs {
    return new FakeDialogs(this);
  }

  useWindow(): FakeWindow {
    return new FakeWindow(this);
  }

  listenerCount(event: string): number {
    return this.#handlers.get(event)?.size ?? 0;
  }

  install(): this {
    window.__corvellaCore = this.bridge;
    return this;
  }

  uninstall(): void {
    if (window.__corvellaCore === this.bridge) delete window.__corvellaCore;
    this.#handlers.clear();
  }

  async #invoke(name: string, args?: Record<string, unknown>): Promise<unknown> {
    // The core decodes every call from one JSON object; anything else fails its argument reading.
    if (typeof args !== 'object' || args === null || Array.isArray(args)) {
      throw new Error(`fake core: the arguments of ${name} are not an object`);
    }
    const sent = overJson(args) as Record<string, unknown>;
    this.calls.push({ name, args: sent });
    const answer = this.#answers.get(name);
    if (answer === undefined) throw new Error(`fake core: no answer for ${name}`);
    if (typeof answer === 'function') return overJson(await answer(sent));
    if ('error' in answer) {
      throw coreFailure(answer.error, answer.code ?? 'failed', answer.status);
    }
    return overJson(answer.value);
  }

  #listen(event: string, handler: Handler): () => void {
    // Each registration is its own entry, so the same function may be registered twice.
    const entry: Handler = (payload) => {
      handler(payload);
    };
    let set = this.#handlers.get(event);
    if (set === undefined) {
      set = new Set();
      this.#handlers.set(event, set);
    }
    set.add(entry);
    return () => {
      this.#handlers.get(event)?.delete(entry);
    };
  }

  async #emit(event: string, payload: unknown): Promise<void> {
    // Yield first so that a payload JSON cannot carry rejects instead of throwing.
    await Promise.resolve();
    const sent = overJson(payload);
    this.emitted.push({ event, payload: sent });
    this.#deliver(event, sent);
  }

  #deliver(event: string, payload: unknown): number {
    const handlers = [...(this.#handlers.get(event) ?? [])];
    for (const handler of handlers) handler(payload);
    return handlers.length;
  }
}

/** Creates a fake core and installs it as the page's handle. Call `uninstall()` after the test. */
export function installFakeCore(): FakeCore {
  return new FakeCore().install();
}
