import { currentBridge } from './bridge';
import type {
  ArgsParam,
  CommandName,
  CommandResult,
  CoreErrorCode,
  CoreEvents,
  CoreFailure,
  EventName,
  EventPayload,
} from './contract';

export const CORE_ABSENT_MESSAGE = 'the core is not present';

/** True when the page runs inside the program, false in an ordinary browser. */
export function isCorePresent(): boolean {
  return currentBridge() !== undefined;
}

const CODES: ReadonlySet<string> = new Set<CoreErrorCode>([
  'failed',
  'invalid_argument',
  'cancelled',
  'network',
  'http_status',
  'incomplete',
  'empty',
  'disk',
  'folder_missing',
  'internal',
]);

/** A failed call: the core's text as the message, with its kind and any HTTP status. */
export class CoreError extends Error {
  readonly code: CoreErrorCode;
  readonly status: number | undefined;

  constructor({ message, code, status }: CoreFailure) {
    super(message);
    this.name = 'CoreError';
    this.code = code;
    this.status = status;
  }
}

// The bridge relays calls from a separate script world, so its rejections may be Errors of
// another realm (failing `instanceof Error`) or bare texts. Callers get an Error of this realm
// whose message is the core's text, unchanged, and a CoreError when the core named the kind.
function toError(reason: unknown): Error {
  if (reason instanceof CoreError) return reason;
  if (typeof reason === 'string') return new Error(reason);
  const fields =
    typeof reason === 'object' && reason !== null ? (reason as Record<string, unknown>) : {};
  const { message, code, status } = fields;
  if (typeof message !== 'string') return new Error(String(reason));
  if (typeof code === 'string' && CODES.has(code)) {
    return new CoreError({
      message,
      code: code as CoreErrorCode,
      ...(typeof status === 'number' && Number.isInteger(status) ? { status } : {}),
    });
  }
  return reason instanceof Error ? reason : new Error(message);
}

/**
 * Calls a core command or service operation. The argument object is always sent, `{}` when left
 * out, because the core decodes every call from one JSON object.
 */
export async function invoke<K extends CommandName>(
  name: K,
  ...[args]: ArgsParam<K>
): Promise<CommandResult<K>> {
  const bridge = currentBridge();
  if (bridge === undefined) throw new Error(CORE_ABSENT_MESSAGE);
  const sent: object = args ?? {};
  try {
    return (await bridge.invoke(name, sent as Record<string, unknown>)) as CommandResult<K>;
  } catch (reason) {
    throw toError(reason);
  }
}

/**
 * Registers a handler for a core event and returns the function that removes it. Without the
 * core no event can ever arrive, so this registers nothing and returns a no-op. After removal the
 * handler is never called again, even for a dispatch already on its way.
 */
export function listen<E extends EventName>(
  event: E,
  handler: (payload: EventPayload<E>) => void,
): () => void {
  const bridge = currentBridge();
  if (bridge === undefined) return () => undefined;
  let active = true;
  const unlisten = bridge.listen(event, (payload) => {
    if (active) handler(payload as EventPayload<E>);
  });
  return () => {
    if (!active) return;
    active = false;
    unlisten();
  };
}

type PayloadParam<E extends EventName> = CoreEvents[E] extends null
  ? [payload?: null]
  : [payload: CoreEvents[E]];

/** Sends an event to every listener of every window, this page's own included. */
export async function emit<E extends EventName>(
  event: E,
  ...[payload]: PayloadParam<E>
): Promise<void> {
  const bridge = currentBridge();
  if (bridge === undefined) throw new Error(CORE_ABSENT_MESSAGE);
  try {
    await bridge.emit(event, payload ?? null);
  } catch (reason) {
    throw toError(reason);
  }
}
