import type { JsonValue, StoreLoadResult } from './contract';
import { invoke } from './core';

/**
 * One JSON document of the core's key-value store, named by a plain file name inside the per-user
 * data folder. The core keeps the document in memory; nothing reaches the disk until `save`.
 */
export class KeyValueStore {
  readonly path: string;
  /** The file was unreadable when opened: it was kept aside and this store started empty. */
  readonly damaged: boolean;

  private constructor(path: string, damaged: boolean) {
    this.path = path;
    this.damaged = damaged;
  }

  /** Opens (or creates) the store file `path`. */
  static async load(path: string): Promise<KeyValueStore> {
    const { damaged } = await invoke('store.load', { path });
    return new KeyValueStore(path, damaged);
  }

  /** The value, or null when the key is absent. */
  get(key: string): Promise<JsonValue> {
    return invoke('store.get', { path: this.path, key });
  }

  async set(key: string, value: unknown): Promise<void> {
    await invoke('store.set', { path: this.path, key, value });
  }

  has(key: string): Promise<boolean> {
    return invoke('store.has', { path: this.path, key });
  }

  delete(key: string): Promise<boolean> {
    return invoke('store.delete', { path: this.path, key });
  }

  async clear(): Promise<void> {
    await invoke('store.clear', { path: this.path });
  }

  async reset(): Promise<void> {
    await invoke('store.reset', { path: this.path });
  }

  keys(): Promise<string[]> {
    return invoke('store.keys', { path: this.path });
  }

  values(): Promise<JsonValue[]> {
    return invoke('store.values', { path: this.path });
  }

  entries(): Promise<[string, JsonValue][]> {
    return invoke('store.entries', { path: this.path });
  }

  length(): Promise<number> {
    return invoke('store.length', { path: this.path });
  }

  /** Reads the file again, dropping unsaved changes. */
  reload(): Promise<StoreLoadResult> {
    return invoke('store.reload', { path: this.path });
  }

  /**
   * Sets `member` of the object at `key` (an object from then on) and has the change on the disk
   * when this resolves, without writing the whole file: for records that grow one entry at a time.
   */
  async setMember(key: string, member: string, value: unknown): Promise<void> {
    await invoke('store.setMember', { path: this.path, key, member, value });
  }

  /** Writes the whole document to its file; the core replaces the file atomically. */
  async save(): Promise<void> {
    await invoke('store.save', { path: this.path });
  }
}
