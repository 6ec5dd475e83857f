import { TYPE, type MessageFormatElement } from '@formatjs/icu-messageformat-parser';
import { IntlMessageFormat } from 'intl-messageformat';
import { describe, expect, it } from 'vitest';
import { loadCatalogue } from './catalogues';
import { en, type MessageKey } from './en';
import { LANGUAGES } from './language';

/** What a message asks of its caller: each value with its kind, each tag, each choice's cases. */
function signature(
  elements: readonly MessageFormatElement[],
  into = new Set<string>(),
): Set<string> {
  for (const element of elements) {
    switch (element.type) {
      case TYPE.argument:
      case TYPE.number:
      case TYPE.date:
      case TYPE.time:
        into.add(`${element.value}:${TYPE[element.type]}`);
        break;
      case TYPE.plural:
      case TYPE.select:
        into.add(`${element.value}:${TYPE[element.type]}`);
        for (const [selector, option] of Object.entries(element.options)) {
          // Plural categories differ between languages; a select's cases do not.
          if (element.type === TYPE.select) into.add(`${element.value}=${selector}`);
          signature(option.value, into);
        }
        break;
      case TYPE.tag:
        into.add(`<${element.value}>`);
        signature(element.children, into);
        break;
      default:
        break;
    }
  }
  return into;
}

function signatureOf(message: string, language: string): string[] {
  return [...signature(new IntlMessageFormat(message, language).getAst())].sort();
}

const translations = await Promise.all(
  LANGUAGES.filter((language) => language !== 'en').map(
    async (language) => [language, await loadCatalogue(language)] as const,
  ),
);
const keys = Object.keys(en) as MessageKey[];

describe.each(translations)('the %s catalogue', (language, catalogue) => {
  it('has exactly the English keys', () => {
    expect(Object.keys(catalogue).sort()).toEqual([...keys].sort());
  });

  it.each(keys)('%s takes the same values as English', (key) => {
    expect(signatureOf(catalogue[key], language)).toEqual(signatureOf(en[key], 'en'));
  });

  it('gives every plural the categories its language uses', () => {
    const needed = new Intl.PluralRules(language).resolvedOptions().pluralCategories;
    const missing: string[] = [];
    const walk = (key: string, elements: readonly MessageFormatElement[]) => {
      for (const element of elements) {
        if (element.type === TYPE.plural) {
          for (const category of needed) {
            if (!(category in element.options)) missing.push(`${key}: ${category}`);
          }
          if (!('other' in element.options)) missing.push(`${key}: other`);
        }
        if (element.type === TYPE.plural || element.type === TYPE.select) {
          for (const option of Object.values(element.options)) walk(key, option.value);
        }
      }
    };
    for (const key of keys) walk(key, new IntlMessageFormat(catalogue[key], language).getAst());
    expect(missing).toEqual([]);
  });
});
