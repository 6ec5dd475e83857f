import { loadCatalogue } from './catalogues';
import { en } from './en';
import { pickLanguage } from './language';
import { createTranslator, type Translator } from './translator';

function desktopLanguages(): readonly string[] {
  if (typeof navigator === 'undefined') return [];
  return navigator.languages.length > 0 ? navigator.languages : [navigator.language];
}

let current: Translator | null = null;
let waiting: Translator | null = null;

/**
 * The page's translator, in the desktop's language; the web engine takes it from the locale the
 * program was started in. Before `startInPageLanguage` has fetched another language's words, the
 * words are English, in the desktop's formats.
 */
export function pageTranslator(): Translator {
  if (current !== null) return current;
  const { language, locale } = pickLanguage(desktopLanguages());
  if (language === 'en') {
    current = createTranslator('en', en, locale);
    return current;
  }
  waiting ??= createTranslator('en', en, locale);
  return waiting;
}

/**
 * Runs `render` once the page can speak the desktop's language: at once for English, else after
 * its catalogue has come, so that the first frame is never English and then another language.
 * A catalogue that cannot be read leaves the page in English rather than blank.
 */
export function startInPageLanguage(
  render: () => void,
  languages: readonly string[] = desktopLanguages(),
): Promise<void> {
  const { language, locale } = pickLanguage(languages);
  const begin = (translator: Translator) => {
    current = translator;
    if (typeof document !== 'undefined') document.documentElement.lang = translator.language;
    render();
  };
  if (language === 'en') {
    begin(createTranslator('en', en, locale));
    return Promise.resolve();
  }
  return loadCatalogue(language).then(
    (catalogue) => begin(createTranslator(language, catalogue, locale)),
    (error: unknown) => {
      console.error('[i18n]', `the ${language} texts could not be loaded:`, error);
      begin(createTranslator('en', en, locale));
    },
  );
}

/** For tests: the translator every later call gets, or null to go back to the desktop's. */
export function setPageTranslator(translator: Translator | null): void {
  current = translator;
  waiting = null;
}
