// SPDX-License-Identifier: MIT
// Membership tokens: signed, self-contained records, so that a token issued before a restart of
// the stand-ins (with the same secret) still signs the user in, as a real service would.
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

const encode = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');

export class MemberTokens {
  #secret;
  #lifetimeMs;
  #revoked = new Set();
  #generation = 0;

  constructor({ secret, lifetimeMs = 14 * 24 * 3600 * 1000 } = {}) {
    this.#secret = secret ?? randomBytes(32).toString('hex');
    this.#lifetimeMs = lifetimeMs;
  }

  /** Returns { token, expires } with `expires` in milliseconds since the epoch. */
  issue(accountId, now = Date.now()) {
    const claims = {
      sub: accountId,
      exp: now + this.#lifetimeMs,
      gen: this.#generation,
      jti: randomBytes(8).toString('hex'),
    };
    const body = encode(claims);
    return { token: `${body}.${this.#sign(body)}`, expires: claims.exp };
  }

  /** The account id of a valid token, else undefined. */
  verify(token, now = Date.now()) {
    if (typeof token !== 'string') return undefined;
    const [body, signature, extra] = token.split('.');
    if (!body || !signature || extra !== undefined) return undefined;
    const expected = Buffer.from(this.#sign(body));
    const given = Buffer.from(signature);
    if (expected.length !== given.length || !timingSafeEqual(expected, given)) return undefined;
    let claims;
    try {
      claims = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
    } catch {
      return undefined;
    }
    if (typeof claims?.sub !== 'string' || !(claims.exp > now)) return undefined;
    if (claims.gen !== this.#generation || this.#revoked.has(claims.jti)) return undefined;
    return claims.sub;
  }

  revoke(token) {
    const body = typeof token === 'string' ? token.split('.')[0] : '';
    try {
      const { jti } = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
      if (typeof jti === 'string') this.#revoked.add(jti);
    } catch {
      // Not one of ours: nothing to revoke.
    }
  }

  /** Every token issued up to now stops working. */
  expireAll() {
    this.#generation += 1;
  }

  #sign(body) {
    return createHmac('sha256', this.#secret).update(body).digest('base64url');
  }
}
