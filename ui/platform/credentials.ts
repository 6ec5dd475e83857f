import { invoke } from './core';

/** The program's one item in the system's credential store. */
export const credentials = {
  get(): Promise<string | null> {
    return invoke('credentials.get');
  },
  async set(secret: string): Promise<void> {
    await invoke('credentials.set', { secret });
  },
  async delete(): Promise<void> {
    await invoke('credentials.delete');
  },
};
