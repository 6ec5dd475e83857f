import { describe, expect, it } from 'vitest';
import { CoreError, type CoreErrorCode } from '../platform';
import { BackendUnreachableError } from '../session';
import { ListingError } from '../storage';
import { isOutage, outageLine } from './outage';

const URL = 'https://www.corvella.localhost:8443/web/api/sftpgo-user/dirs?path=%2FStorage';

describe('what counts as the services being out of reach', () => {
  const core = (message: string, code: CoreErrorCode, status?: number) =>
    new CoreError({ message, code, ...(status === undefined ? {} : { status }) });
  it.each<[string, unknown, boolean]>([
    [
      'no connection',
      core(`error sending request for url (${URL}): could not connect`, 'network'),
      true,
    ],
    [
      'no name',
      core(`error sending request for url (${URL}): could not resolve host`, 'network'),
      true,
    ],
    [
      'time-out',
      core(`error sending request for url (${URL}): operation timed out`, 'network'),
      true,
    ],
    [
      'reset while reading a listing',
      core(
        `error decoding response body for url (${URL}): connection reset while receiving`,
        'network',
      ),
      true,
    ],
    ['the renewal could not reach the backend', new BackendUnreachableError(), true],
    ['the backend failing', new ListingError(502), true],
    ['the backend failing at the edge of the range', new ListingError(599), true],
    [
      'an untrusted certificate',
      core(`error sending request for url (${URL}): server certificate not trusted`, 'failed'),
      false,
    ],
    // Only the kind decides: the words of an outage without it are no outage.
    [
      'the words of no connection alone',
      new Error(`error sending request for url (${URL}): could not connect`),
      false,
    ],
    ['the words of a failing backend alone', new Error('Failed to list folder (502)'), false],
    ['a folder that is gone', new ListingError(404), false],
    ['a refusal', new ListingError(403), false],
    [
      'a download that the server failed',
      core('Download failed (503 Service Unavailable)', 'http_status', 503),
      false,
    ],
    ['a full disk', core('No space left on device (os error 28)', 'disk'), false],
    [
      'a send error without a cause',
      core(`error sending request for url (${URL})`, 'failed'),
      false,
    ],
    ['nothing', undefined, false],
  ])('%s', (_case, error, outage) => {
    expect(isOutage(error)).toBe(outage);
  });

  it.each([
    [5000, 'Cannot reach Corvella — trying again every 5 seconds'],
    [1000, 'Cannot reach Corvella — trying again every second'],
  ])('the line for polls every %i ms', (interval, line) => {
    expect(outageLine(interval)).toBe(line);
  });
});
