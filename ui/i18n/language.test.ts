import { describe, expect, it } from 'vitest';
import { pickLanguage } from './language';

describe('the desktop language', () => {
  it.each([
    [['de-DE'], 'de', 'de-DE'],
    [['de_AT.UTF-8'], 'de', 'de-AT'],
    [['fr-CA', 'en-US'], 'fr', 'fr-CA'],
    [['es'], 'es', 'es'],
    [['en-GB', 'de-DE'], 'en', 'en-GB'],
    // A language the page does not speak gives English words in the desktop's formats...
    [['pt-BR'], 'en', 'pt-BR'],
    // ...unless a later one is spoken.
    [['pt-BR', 'es-MX'], 'es', 'es-MX'],
    [['C'], 'en', 'en'],
    [['not a tag!'], 'en', 'en'],
    [[], 'en', 'en'],
  ])('%j speaks %s with %s formats', (tags, language, locale) => {
    expect(pickLanguage(tags)).toEqual({ language, locale });
  });
});
