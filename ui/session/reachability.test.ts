import { describe, expect, it } from 'vitest';
import { ExchangeFailure } from './errors';
import { classifyRenewalFailure, retryDelay, type RenewalFailure } from './reachability';

describe('classifyRenewalFailure', () => {
  it.each<[string, unknown, RenewalFailure]>([
    [
      'no route',
      new Error('error sending request for url (https://x/): No route to host'),
      'unreachable',
    ],
    [
      'DNS',
      new Error('error sending request for url (https://x/): Could not resolve host'),
      'unreachable',
    ],
    [
      'time-out',
      new Error('error sending request for url (https://x/): Timeout was reached'),
      'unreachable',
    ],
    [
      'reset mid-body',
      new Error('error decoding response body: Connection reset by peer'),
      'unreachable',
    ],
    ['a bare text', 'failed', 'unreachable'],
    ['401 refusal', new ExchangeFailure('Your sign-in has expired.', 401, true), 'invalid'],
    ['403 refusal', new ExchangeFailure('Storage is not set up.', 403, true), 'invalid'],
    ['401 without JSON', new ExchangeFailure('unexpected (401)', 401, false), 'invalid'],
    ['500 JSON', new ExchangeFailure('Internal error', 500, true), 'unreachable'],
    ['502 page', new ExchangeFailure('unexpected (502)', 502, false), 'unreachable'],
    ['503 JSON', new ExchangeFailure('Maintenance', 503, true), 'unreachable'],
    ['408', new ExchangeFailure('unexpected (408)', 408, false), 'unreachable'],
    ['429', new ExchangeFailure('Slow down', 429, true), 'unreachable'],
    ['portal page with 200', new ExchangeFailure('unexpected (200)', 200, false), 'unreachable'],
    ['membership refusal with 200', new ExchangeFailure('Not provisioned', 200, true), 'invalid'],
    ['400 JSON', new ExchangeFailure('Token required', 400, true), 'invalid'],
  ])('%s', (_case, failure, expected) => {
    expect(classifyRenewalFailure(failure)).toBe(expected);
  });
});

describe('retryDelay', () => {
  it('doubles from 5 s and stays at 60 s', () => {
    expect([0, 1, 2, 3, 4, 5, 40].map(retryDelay)).toEqual([
      5_000, 10_000, 20_000, 40_000, 60_000, 60_000, 60_000,
    ]);
  });
});
