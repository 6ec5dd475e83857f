import { describe, expect, it } from 'vitest';
import { formatSize } from '../session';
import { fileCountLine, leftAloneLine } from '../screens/monitor-text';
import { SETUP_TEXT } from '../screens/folder-tree';
import { googleExchangeMessage, LOGIN_TEXT } from '../screens/login-logic';
import {
  GOOGLE_COULD_NOT_OPEN_MESSAGE,
  GOOGLE_INCOMPLETE_MESSAGE,
  INVALID_RESPONSE_MESSAGE,
  invalidApiUrlMessage,
  MISSING_MEMBER_OR_TOKEN_MESSAGE,
  NO_SESSION_TOKEN_MESSAGE,
  NOT_CONFIGURED_MESSAGE,
  NOT_PROVISIONED_MESSAGE,
  notLiveMessage,
  OPEN_FAILED_MESSAGE,
  SESSION_LOST_MESSAGE,
  TIMED_OUT_MESSAGE,
  unexpectedResponseMessage,
  WAITING_FOR_NETWORK_MESSAGE,
} from '../session';
import {
  createFailedMessage,
  FOLDER_NAME_TEXT,
  listFailedMessage,
  NOT_A_LIST_MESSAGE,
  type NameRefusal,
} from '../storage';
import {
  outageLine,
  POLL_FAILED,
  refusalText,
  relativeFolders,
  transferLabel,
  UNKNOWN_ERROR,
  unsafeFolderMessage,
} from '../watch';
import { de } from './de';
import { fr } from './fr';
import { createTranslator } from './translator';

const german = createTranslator('de', de, 'de-DE');
const french = createTranslator('fr', fr, 'fr-FR');

describe('numbers in the desktop locale', () => {
  it.each([
    [
      { received: 35.3e6, total: 52.4e6, bytesPerSecond: 50.1e6 },
      '35,3 von 52,4 MB · 50,1 MB/s · noch 1 s',
    ],
    [{ received: 300, total: 900, bytesPerSecond: null }, '300 von 900 Byte'],
    [
      { received: 0, total: 1.5e9, bytesPerSecond: 1e5 },
      '0,0 von 1,5 GB · 100,0 KB/s · noch 4 h 10 min',
    ],
  ])('a German transfer %j reads "%s"', (transfer, text) => {
    expect(transferLabel(transfer, german)).toBe(text);
  });

  it.each([
    [1, german, '1 Byte'],
    [1500, german, '1,5 KB'],
    [12_345_678, german, '12 MB'],
    [1500, french, '1,5 ko'],
    [2, french, '2 octets'],
  ])('%s bytes read as "%s"', (size, tr, text) => {
    expect(formatSize(size, tr)).toBe(text);
  });

  it('counts with the language plural rules', () => {
    expect(fileCountLine(1, german)).toBe('1 Datei im überwachten Ordner');
    expect(fileCountLine(2, german)).toBe('2 Dateien im überwachten Ordner');
    expect(fileCountLine(0, french)).toBe('0 fichier dans le dossier surveillé');
    expect(leftAloneLine(1, french)).toBe(
      '1 fichier arrivé en votre absence n’a pas été téléchargé.',
    );
    expect(outageLine(1000, german)).toBe(
      'Corvella ist nicht erreichbar – neuer Versuch jede Sekunde',
    );
  });
});

describe("the page's own English texts at display", () => {
  it.each([
    ['Enter your email address.', 'Geben Sie Ihre E-Mail-Adresse ein.'],
    ['Download failed (503)', 'Download fehlgeschlagen (503)'],
    // The core's words keep their English, inside a translated frame where there is one.
    [
      'Download failed (503 Service Unavailable)',
      'Download fehlgeschlagen (503 Service Unavailable)',
    ],
    ['disk full', 'disk full'],
    ['Downloaded a.pdf', 'a.pdf heruntergeladen'],
    ['connection refused', 'connection refused'],
    ['', ''],
  ])('%j shows as %j', (text, shown) => {
    expect(german.shown(text)).toBe(shown);
  });
});

describe('texts made elsewhere in English are found in the catalogue', () => {
  const refusals: [NameRefusal, unknown][] = [
    ['notText', 42],
    ['empty', ''],
    ['dots', '..'],
    ['separator', 'a/b'],
    ['notUnicode', 'a\uD800'],
    ['control', 'a\u0007b'],
    ['direction', 'a\u202Eb'],
    ['tooLong', 'x'.repeat(300)],
    ['reserved', 'a.part'],
    ['taken', 'a.pdf'],
  ];
  it.each(refusals)('the refusal of a name for %s', (refusal, name) => {
    const english = refusalText(refusal, name);
    expect(german.shown(english)).not.toBe(english);
    expect(german.shown(english)).toMatch(/^Nicht heruntergeladen: /);
  });

  it.each([
    ...Object.values(FOLDER_NAME_TEXT),
    ...Object.values(LOGIN_TEXT),
    ...Object.values(SETUP_TEXT),
    GOOGLE_COULD_NOT_OPEN_MESSAGE,
    GOOGLE_INCOMPLETE_MESSAGE,
    NOT_PROVISIONED_MESSAGE,
    OPEN_FAILED_MESSAGE,
    SESSION_LOST_MESSAGE,
    TIMED_OUT_MESSAGE,
    WAITING_FOR_NETWORK_MESSAGE,
    NO_SESSION_TOKEN_MESSAGE,
    NOT_CONFIGURED_MESSAGE,
    INVALID_RESPONSE_MESSAGE,
    MISSING_MEMBER_OR_TOKEN_MESSAGE,
    notLiveMessage(),
    unexpectedResponseMessage(502),
    invalidApiUrlMessage('ftp://example.invalid'),
    listFailedMessage(500),
    createFailedMessage(409),
    NOT_A_LIST_MESSAGE,
    unsafeFolderMessage('a', FOLDER_NAME_TEXT.control),
    errorOf(() => relativeFolders('/Storage/In', '/Storage/Out/a.pdf')),
    UNKNOWN_ERROR,
    POLL_FAILED,
  ])('%j', (english) => {
    expect(german.shown(english)).not.toBe(english);
  });

  it.each([
    [listFailedMessage(503), 'Der Ordner konnte nicht aufgelistet werden (503)'],
    // The name may hold what follows it; the reason is the page's own and told in German.
    [
      unsafeFolderMessage('a (b', FOLDER_NAME_TEXT.control),
      'Unsicherer Ordnername: a (b (Ein Ordnername darf keine Steuerzeichen enthalten.)',
    ],
    [
      googleExchangeMessage(SESSION_LOST_MESSAGE),
      'Die Verbindung wurde getrennt. Bitte melden Sie sich erneut an. Im Anmeldefenster sind Sie möglicherweise mit einem anderen Corvella-Konto angemeldet. Melden Sie sich per E-Mail an oder melden Sie sich auf example.invalid ab und verwenden Sie Google erneut.',
    ],
    // A server's words inside the frame stay as they came.
    [
      googleExchangeMessage('member suspended'),
      'member suspended Im Anmeldefenster sind Sie möglicherweise mit einem anderen Corvella-Konto angemeldet. Melden Sie sich per E-Mail an oder melden Sie sich auf example.invalid ab und verwenden Sie Google erneut.',
    ],
    // A file's name is never taken for one of the page's texts.
    ['Downloaded Sign out', 'Sign out heruntergeladen'],
  ])('%j is told in German with its values', (english, shown) => {
    expect(german.shown(english)).toBe(shown);
  });
});

function errorOf(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    return (error as Error).message;
  }
  throw new Error('it did not fail');
}
