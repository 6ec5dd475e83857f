import { currentBridge } from './bridge';
import type {
  ArgsParam,
  CommandName,
  CommandResult,
  CoreEvents,
  EventName,
  EventPayload,
} from './contract';

export const CORE_ABSENT_MESSAGE = 'the core is not present';

/** True when the page runs inside the program, false in an ordinary browser. */
export function isCorePresent(): boolean {
  return currentBridge() !== undefined;
}

// The bridge relays calls from a separate script world, so its rejections may be Errors of
// another realm (failing `instanceof Error`) or bare texts. Callers get an Error of this realm
// whose message is the core's text, unchanged.
function toError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') return new Error(reason);
  if (typeof reason === 'object' && reason !== null && 'message' in reason) {
    const { message } = reason;
    if (typeof message === 'string') return new Error(message);
  }
  return new Error(String(reason));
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
