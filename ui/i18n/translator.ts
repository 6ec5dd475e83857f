import { IntlMessageFormat, type Formatters, type PrimitiveType } from 'intl-messageformat';
import { TYPE } from '@formatjs/icu-messageformat-parser';
import { en, type Catalogue, type MessageKey } from './en';

export type MessageValues = Record<string, PrimitiveType>;

/** The page's words and number formats in one language. */
export interface Translator {
  /** The language of the words: 'en', 'de', 'fr' or 'es'. */
  readonly language: string;
  /** The locale the numbers, dates and times are written in. */
  readonly locale: string;
  t(key: MessageKey, values?: MessageValues): string;
  /**
   * A message with tags, each tag's content handed to the function of its name; the parts come
   * back in order for React to render.
   */
  rich<T>(key: MessageKey, tags: Record<string, (chunks: (string | T)[]) => T>): (string | T)[];
  /**
   * One of the page's own English texts, kept as it was made (in state, in an error), in this
   * language; any other text (the core's words, a server's) is shown as it is.
   */
  shown(text: string): string;
  number(value: number, fractionDigits?: number): string;
  time(at: number | Date): string;
  date(at: number | Date): string;
  dateTime(at: number | Date): string;
}

/** `make`'s value, made on the first call and kept. */
function once<T>(make: () => T): () => T {
  let made: { value: T } | null = null;
  return () => (made ??= { value: make() }).value;
}

// The English words of every message without arguments, to find the page's own texts again.
// Made when a text is first looked up, not at start: parsing every message makes the script engine
// compile its parser, which the web process then keeps.
const englishKeys = once((): ReadonlyMap<string, MessageKey> => {
  const keys = new Map<string, MessageKey>();
  for (const key of Object.keys(en) as MessageKey[]) {
    const ast = new IntlMessageFormat(en[key], 'en').getAst();
    if (!ast.every((element) => element.type === TYPE.literal)) continue;
    const words = ast
      .map((element) => (element.type === TYPE.literal ? element.value : ''))
      .join('');
    if (!keys.has(words)) keys.set(words, key);
  }
  return keys;
});

// Texts the page makes with a value inside and keeps in English until shown; each is found again
// by its words around the values. The values named beside a key are texts of the page's own,
// shown in the same language; every other value (a name, the core's or a server's words) stays.
const SHOWN_WITH_VALUES: readonly (readonly [MessageKey, ...string[]])[] = [
  ['failure.withStatus'],
  ['failure.unsafeFolder', 'problem'],
  ['failure.notInWatchFolder'],
  ['storage.listFailed'],
  ['storage.createFailed'],
  ['announce.downloaded'],
  ['announce.failed'],
  ['login.googleExchange', 'message'],
  ['login.notLive'],
  ['login.unexpectedResponse'],
  ['login.invalidApiUrl'],
  ['refusal.notText'],
  ['refusal.dots'],
  ['refusal.separator'],
  ['refusal.notUnicode'],
  ['refusal.control'],
  ['refusal.direction'],
  ['refusal.tooLong'],
  ['refusal.reserved'],
  ['refusal.taken'],
];

const englishPatterns = once(() =>
  SHOWN_WITH_VALUES.map(([key, ...nested]) => {
    const names: string[] = [];
    const source = new IntlMessageFormat(en[key], 'en')
      .getAst()
      .map((element) => {
        if (element.type === TYPE.literal)
          return element.value.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        if (element.type !== TYPE.argument)
          throw new Error(`${key}: only plain values can be found`);
        names.push(element.value);
        // Greedy: a name given by the user comes first and may hold the words that follow it.
        return '([\\s\\S]+)';
      })
      .join('');
    return { key, names, nested: new Set(nested), pattern: new RegExp(`^${source}$`) };
  }),
);

/**
 * Plural rules follow the language of the words, numbers and dates inside a message the desktop's
 * locale: a Swiss German desktop writes a million 1’000’000 inside German words, and English words
 * on a Brazilian desktop still say "0 files", not "0 file".
 */
function messageFormatters(language: string, locale: string): Formatters {
  const cached = <O, T>(make: (options: O | undefined) => T) => {
    const made = new Map<string, T>();
    return (options: O | undefined): T => {
      const key = JSON.stringify(options ?? {});
      let found = made.get(key);
      if (found === undefined) {
        found = make(options);
        made.set(key, found);
      }
      return found;
    };
  };
  const numbers = cached(
    (options: Intl.NumberFormatOptions | undefined) => new Intl.NumberFormat(locale, options),
  );
  const dates = cached(
    (options: Intl.DateTimeFormatOptions | undefined) => new Intl.DateTimeFormat(locale, options),
  );
  const plurals = cached(
    (options: Intl.PluralRulesOptions | undefined) => new Intl.PluralRules(language, options),
  );
  return {
    // The library's options name grouping kinds newer than the compiler's own types.
    getNumberFormat: (_locales, options) =>
      numbers(options as Intl.NumberFormatOptions | undefined),
    getDateTimeFormat: (_locales, options) => dates(options),
    getPluralRules: (_locales, options) => plurals(options),
  };
}

export function createTranslator(
  language: string,
  catalogue: Catalogue,
  locale: string = language,
): Translator {
  const formatters = messageFormatters(language, locale);
  const formats = new Map<MessageKey, IntlMessageFormat>();
  const format = (key: MessageKey) => {
    let message = formats.get(key);
    if (message === undefined) {
      message = new IntlMessageFormat(catalogue[key], locale, undefined, { formatters });
      formats.set(key, message);
    }
    return message;
  };
  const numbers = new Map<number, Intl.NumberFormat>();
  const numberFormat = (digits: number) => {
    let found = numbers.get(digits);
    if (found === undefined) {
      found = new Intl.NumberFormat(locale, {
        minimumFractionDigits: digits,
        maximumFractionDigits: digits,
      });
      numbers.set(digits, found);
    }
    return found;
  };
  // Made when first asked for: the login screen writes no date, and each format loads locale data.
  const timeFormat = once(
    () => new Intl.DateTimeFormat(locale, { hour: '2-digit', minute: '2-digit' }),
  );
  // The same fields as the engine's toLocaleDateString() and toLocaleString(), in `locale`.
  const dateFormat = once(() => new Intl.DateTimeFormat(locale));
  const dateTimeFormat = once(
    () =>
      new Intl.DateTimeFormat(locale, {
        year: 'numeric',
        month: 'numeric',
        day: 'numeric',
        hour: 'numeric',
        minute: 'numeric',
        second: 'numeric',
      }),
  );
  function shown(text: string): string {
    // Nothing to look up, and the lookup's tables are costly to make (the live region's empty text
    // is shown at every start).
    if (text === '') return text;
    const key = englishKeys().get(text);
    if (key !== undefined) return String(format(key).format());
    for (const { key: withValues, names, nested, pattern } of englishPatterns()) {
      const found = pattern.exec(text);
      if (found === null) continue;
      const values = Object.fromEntries(
        names.map((name, index) => {
          const value = found[index + 1] ?? '';
          return [name, nested.has(name) ? shown(value) : value];
        }),
      );
      return String(format(withValues).format(values));
    }
    return text;
  }
  return {
    language,
    locale,
    t: (key, values) => String(format(key).format(values)),
    rich: <T>(key: MessageKey, tags: Record<string, (chunks: (string | T)[]) => T>) => {
      const parts = format(key).format<T>(tags);
      return Array.isArray(parts) ? parts : [parts];
    },
    shown,
    number: (value, fractionDigits = 0) => numberFormat(fractionDigits).format(value),
    time: (at) => timeFormat().format(at),
    date: (at) => dateFormat().format(at),
    dateTime: (at) => dateTimeFormat().format(at),
  };
}

export const ENGLISH: Translator = createTranslator('en', en);
