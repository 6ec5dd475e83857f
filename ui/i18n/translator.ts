import { IntlMessageFormat, type PrimitiveType } from 'intl-messageformat';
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

// The English words of every message without arguments, to find the page's own texts again.
const ENGLISH_KEYS: ReadonlyMap<string, MessageKey> = (() => {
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
})();

// Texts the page makes with a value inside and keeps in English until shown; each is found again
// by its words around the values.
const SHOWN_WITH_VALUES: readonly MessageKey[] = [
  'failure.withStatus',
  'announce.downloaded',
  'announce.failed',
  'login.googleExchange',
  'refusal.notText',
  'refusal.dots',
  'refusal.separator',
  'refusal.notUnicode',
  'refusal.control',
  'refusal.direction',
  'refusal.tooLong',
  'refusal.reserved',
  'refusal.taken',
];

const ENGLISH_PATTERNS = SHOWN_WITH_VALUES.map((key) => {
  const names: string[] = [];
  const source = new IntlMessageFormat(en[key], 'en')
    .getAst()
    .map((element) => {
      if (element.type === TYPE.literal)
        return element.value.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      if (element.type !== TYPE.argument) throw new Error(`${key}: only plain values can be found`);
      names.push(element.value);
      return '([\\s\\S]+?)';
    })
    .join('');
  return { key, names, pattern: new RegExp(`^${source}$`) };
});

export function createTranslator(
  language: string,
  catalogue: Catalogue,
  locale: string = language,
): Translator {
  const formats = new Map<MessageKey, IntlMessageFormat>();
  const format = (key: MessageKey) => {
    let message = formats.get(key);
    if (message === undefined) {
      message = new IntlMessageFormat(catalogue[key], language);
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
  const timeFormat = new Intl.DateTimeFormat(locale, { hour: '2-digit', minute: '2-digit' });
  // The same fields as the engine's toLocaleDateString() and toLocaleString(), in `locale`.
  const dateFormat = new Intl.DateTimeFormat(locale);
  const dateTimeFormat = new Intl.DateTimeFormat(locale, {
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: 'numeric',
    minute: 'numeric',
    second: 'numeric',
  });
  return {
    language,
    locale,
    t: (key, values) => String(format(key).format(values)),
    rich: <T>(key: MessageKey, tags: Record<string, (chunks: (string | T)[]) => T>) => {
      const parts = format(key).format<T>(tags);
      return Array.isArray(parts) ? parts : [parts];
    },
    shown(text) {
      const key = ENGLISH_KEYS.get(text);
      if (key !== undefined) return String(format(key).format());
      for (const { key: withValues, names, pattern } of ENGLISH_PATTERNS) {
        const found = pattern.exec(text);
        if (found === null) continue;
        const values = Object.fromEntries(names.map((name, index) => [name, found[index + 1]]));
        return String(format(withValues).format(values));
      }
      return text;
    },
    number: (value, fractionDigits = 0) => numberFormat(fractionDigits).format(value),
    time: (at) => timeFormat.format(at),
    date: (at) => dateFormat.format(at),
    dateTime: (at) => dateTimeFormat.format(at),
  };
}

export const ENGLISH: Translator = createTranslator('en', en);
