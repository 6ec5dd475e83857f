// SPDX-License-Identifier: MIT
// What the backend decides on its own and tests may change at run time.

export const DEFAULT_SETTINGS = Object.freeze({
  // How long a storage access token lives.
  accessTokenLifetimeSeconds: 900,
  // Whether sessions carry a key for direct downloads from the storage server.
  directApiKey: false,
  // How `expiresAt` is written: "iso" (date text), "seconds" or "ms" since the epoch.
  expiresAtFormat: 'iso',
});

const CHECKS = {
  accessTokenLifetimeSeconds: (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0,
  directApiKey: (v) => typeof v === 'boolean',
  expiresAtFormat: (v) => v === 'iso' || v === 'seconds' || v === 'ms',
};

/** The settings with `changes` applied; throws on an unknown key or a bad value. */
export function applySettings(settings, changes) {
  if (changes === null || typeof changes !== 'object' || Array.isArray(changes)) {
    throw new Error('settings must be a JSON object');
  }
  const next = { ...settings };
  for (const [key, value] of Object.entries(changes)) {
    if (CHECKS[key] === undefined) throw new Error(`unknown setting ${key}`);
    if (!CHECKS[key](value)) throw new Error(`bad value for ${key}`);
    next[key] = value;
  }
  return next;
}

export function formatExpiry(ms, format) {
  if (format === 'seconds') return Math.floor(ms / 1000);
  if (format === 'ms') return ms;
  return new Date(ms).toISOString();
}
