// SPDX-License-Identifier: MIT
// The demo's membership accounts. `google` says whether a Google account is connected (only then
// does the provider login find the member); `storage` is what the backend provisions for it.

export const DEMO_ACCOUNTS = Object.freeze([
  {
    id: 'mem_demo00000000000000001',
    email: 'demo@corvella.localhost',
    google: true,
    storage: { username: 'demo' },
  },
  {
    id: 'mem_demo00000000000000002',
    email: 'code-only@corvella.localhost',
    google: false,
    storage: { username: 'codeonly' },
  },
  {
    id: 'mem_demo00000000000000003',
    email: 'unprovisioned@corvella.localhost',
    google: true,
    storage: null,
  },
]);

/** A Google identity the provider login offers that belongs to no member at all. */
export const STRANGER_EMAIL = 'stranger@example.test';

export function normalizeEmail(email) {
  return typeof email === 'string' ? email.trim().toLowerCase() : '';
}

/** The member record in the shape the membership client library hands to the page. */
export function memberRecord(account) {
  return {
    id: account.id,
    verified: true,
    profileImage: '',
    auth: {
      email: account.email,
      hasPassword: false,
      providers: account.google ? [{ provider: 'google' }] : [],
    },
    loginRedirect: '/',
    stripeCustomerId: '',
    createdAt: '2026-01-01T00:00:00.000Z',
    metaData: {},
    customFields: {},
    permissions: [],
    planConnections: [],
  };
}
