/**
 * Handles the items in order with at most `limit` in flight; each worker finishes one item before
 * it takes the next. A failing item does not stop the others; the first failure is rethrown once
 * every item has been handled.
 */
export async function runLimited<T>(
  items: readonly T[],
  limit: number,
  handle: (item: T) => Promise<void>,
): Promise<void> {
  const queue = [...items];
  const failures: unknown[] = [];
  const worker = async () => {
    while (queue.length > 0) {
      const item = queue.shift() as T;
      try {
        await handle(item);
      } catch (error) {
        failures.push(error);
      }
    }
  };
  const workers = Math.max(1, Math.min(limit, items.length));
  await Promise.all(Array.from({ length: workers }, worker));
  if (failures.length > 0) throw failures[0];
}
