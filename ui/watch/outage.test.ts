import { describe, expect, it } from 'vitest';
import { BackendUnreachableError } from '../session';
import { isOutage, outageLine } from './outage';

const URL = 'https://www.corvella.localhost:8443/web/api/sftpgo-user/dirs?path=%2FStorage';

describe('what counts as the services being out of reach', () => {
  it.each<[string, unknown, boolean]>([
    ['no connection', new Error(`error sending request for url (${URL}): could not connect`), true],
    ['no name', new Error(`error sending request for url (${URL}): could not resolve host`), true],
    ['time-out', new Error(`error sending request for url (${URL}): operation timed out`), true],
    [
      'reset while reading a listing',
      new Error(`error decoding response body for url (${URL}): connection reset while receiving`),
      true,
    ],
    ['the renewal could not reach the backend', new BackendUnreachableError(), true],
    ['the backend failing', new Error('Failed to list folder (502)'), true],
    ['the backend failing, as text', 'Failed to list folder (500)', true],
    [
      'an untrusted certificate',
      new Error(`error sending request for url (${URL}): server certificate not trusted`),
      false,
    ],
    ['a folder that is gone', new Error('Failed to list folder (404)'), false],
    ['a refusal', new Error('Failed to list folder (403)'), false],
    [
      'a download that the server failed',
      new Error('Download failed (503 Service Unavailable)'),
      false,
    ],
    ['a full disk', new Error('No space left on device (os error 28)'), false],
    ['a send error without a cause', new Error(`error sending request for url (${URL})`), false],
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
