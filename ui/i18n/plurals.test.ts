import { TYPE, type MessageFormatElement } from '@formatjs/icu-messageformat-parser';
import { IntlMessageFormat } from 'intl-messageformat';
import { describe, expect, it } from 'vitest';
import { de } from './de';
import { en, type Catalogue, type MessageKey } from './en';
import { es } from './es';
import { fr } from './fr';
import { createTranslator } from './translator';

const COUNTS = [0, 1, 2, 1_000_000] as const;
type Readings = readonly [string, string, string, string];

// Grouping as each locale writes a million: French with narrow no-break spaces.
const M = { de: '1.000.000', fr: '1\u202f000\u202f000', es: '1.000.000' };

// What every plural message says for each of COUNTS. French counts 0 as one and takes "de"
// after a round million ("many"); so does Spanish.
const READINGS: Record<'de' | 'fr' | 'es', Partial<Record<MessageKey, Readings>>> = {
  de: {
    'monitor.remoteFiles': [
      '0 Dateien im überwachten Ordner',
      '1 Datei im überwachten Ordner',
      '2 Dateien im überwachten Ordner',
      `${M.de} Dateien im überwachten Ordner`,
    ],
    'monitor.outage': [
      'Corvella ist nicht erreichbar – neuer Versuch alle 0 Sekunden',
      'Corvella ist nicht erreichbar – neuer Versuch jede Sekunde',
      'Corvella ist nicht erreichbar – neuer Versuch alle 2 Sekunden',
      `Corvella ist nicht erreichbar – neuer Versuch alle ${M.de} Sekunden`,
    ],
    'monitor.leftAlone': [
      '0 Dateien, die in Ihrer Abwesenheit angekommen sind, wurden nicht heruntergeladen.',
      '1 Datei, die in Ihrer Abwesenheit angekommen ist, wurde nicht heruntergeladen.',
      '2 Dateien, die in Ihrer Abwesenheit angekommen sind, wurden nicht heruntergeladen.',
      `${M.de} Dateien, die in Ihrer Abwesenheit angekommen sind, wurden nicht heruntergeladen.`,
    ],
    'size.bytes': ['0 Byte', '1 Byte', '2 Byte', `${M.de} Byte`],
    'notice.burstTitle': [
      '0 Dateien heruntergeladen',
      '1 Datei heruntergeladen',
      '2 Dateien heruntergeladen',
      `${M.de} Dateien heruntergeladen`,
    ],
    'notice.burstKept': [
      '0 eigene Dateien daneben behalten',
      'Eine eigene Datei daneben behalten',
      '2 eigene Dateien daneben behalten',
      `${M.de} eigene Dateien daneben behalten`,
    ],
  },
  fr: {
    'monitor.remoteFiles': [
      '0 fichier dans le dossier surveillé',
      '1 fichier dans le dossier surveillé',
      '2 fichiers dans le dossier surveillé',
      `${M.fr} de fichiers dans le dossier surveillé`,
    ],
    'monitor.outage': [
      'Impossible de joindre Corvella — nouvel essai toutes les 0 secondes',
      'Impossible de joindre Corvella — nouvel essai chaque seconde',
      'Impossible de joindre Corvella — nouvel essai toutes les 2 secondes',
      `Impossible de joindre Corvella — nouvel essai toutes les ${M.fr} de secondes`,
    ],
    'monitor.leftAlone': [
      '0 fichier arrivé en votre absence n’a pas été téléchargé.',
      '1 fichier arrivé en votre absence n’a pas été téléchargé.',
      '2 fichiers arrivés en votre absence n’ont pas été téléchargés.',
      `${M.fr} de fichiers arrivés en votre absence n’ont pas été téléchargés.`,
    ],
    'size.bytes': ['0 octet', '1 octet', '2 octets', `${M.fr} d’octets`],
    'notice.burstTitle': [
      '0 fichier téléchargé',
      '1 fichier téléchargé',
      '2 fichiers téléchargés',
      `${M.fr} de fichiers téléchargés`,
    ],
    'notice.burstKept': [
      '0 de vos propres fichiers conservé à côté',
      'Un de vos propres fichiers conservé à côté',
      '2 de vos propres fichiers conservés à côté',
      `${M.fr} de vos propres fichiers conservés à côté`,
    ],
  },
  es: {
    'monitor.remoteFiles': [
      '0 archivos en la carpeta vigilada',
      '1 archivo en la carpeta vigilada',
      '2 archivos en la carpeta vigilada',
      `${M.es} de archivos en la carpeta vigilada`,
    ],
    'monitor.outage': [
      'No se puede conectar con Corvella: se reintentará cada 0 segundos',
      'No se puede conectar con Corvella: se reintentará cada segundo',
      'No se puede conectar con Corvella: se reintentará cada 2 segundos',
      `No se puede conectar con Corvella: se reintentará cada ${M.es} de segundos`,
    ],
    'monitor.leftAlone': [
      'No se descargaron 0 archivos que llegaron mientras no estabas.',
      'No se descargó 1 archivo que llegó mientras no estabas.',
      'No se descargaron 2 archivos que llegaron mientras no estabas.',
      `No se descargaron ${M.es} de archivos que llegaron mientras no estabas.`,
    ],
    'size.bytes': ['0 bytes', '1 byte', '2 bytes', `${M.es} de bytes`],
    'notice.burstTitle': [
      '0 archivos descargados',
      '1 archivo descargado',
      '2 archivos descargados',
      `${M.es} de archivos descargados`,
    ],
    'notice.burstKept': [
      'Se conservaron 0 de tus propios archivos junto a ellos',
      'Se conservó uno de tus propios archivos junto a ellos',
      'Se conservaron 2 de tus propios archivos junto a ellos',
      `Se conservaron ${M.es} de tus propios archivos junto a ellos`,
    ],
  },
};

const CATALOGUES: Record<keyof typeof READINGS, Catalogue> = { de, fr, es };

function pluralValue(elements: readonly MessageFormatElement[]): string | null {
  for (const element of elements) {
    if (element.type === TYPE.plural) return element.value;
  }
  return null;
}

const PLURALS = (Object.keys(en) as MessageKey[]).flatMap((key) => {
  const value = pluralValue(new IntlMessageFormat(en[key], 'en').getAst());
  return value === null ? [] : [{ key, value }];
});

describe.each(Object.keys(READINGS) as (keyof typeof READINGS)[])('%s plurals', (language) => {
  const tr = createTranslator(language, CATALOGUES[language]);

  it('are all read here', () => {
    expect(Object.keys(READINGS[language]).sort()).toEqual(PLURALS.map(({ key }) => key).sort());
  });

  it.each(PLURALS)('$key reads right for 0, 1, 2 and a million', ({ key, value }) => {
    expect(COUNTS.map((count) => tr.t(key, { [value]: count }))).toEqual(READINGS[language][key]);
  });
});

describe("a count in the desktop's own formats", () => {
  it.each([
    ['de', 'de-CH', de, '{} Dateien heruntergeladen'],
    ['es', 'es-MX', es, '{} de archivos descargados'],
    ['en', 'pt-BR', en, '{} files downloaded'],
  ] as const)('%s words on a %s desktop', (language, locale, catalogue, words) => {
    const tr = createTranslator(language, catalogue, locale);
    const million = tr.number(1_000_000);
    // The locale writes it otherwise than the language alone would.
    expect(million).not.toBe(new Intl.NumberFormat(language).format(1_000_000));
    expect(tr.t('notice.burstTitle', { count: 1_000_000 })).toBe(words.replace('{}', million));
  });

  it("keeps the words' plural rules, not the locale's", () => {
    // Portuguese counts 0 as one; English does not.
    const tr = createTranslator('en', en, 'pt-BR');
    expect(tr.t('notice.burstTitle', { count: 0 })).toBe('0 files downloaded');
  });
});
