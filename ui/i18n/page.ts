import { CATALOGUES } from './catalogues';
import { pickLanguage } from './language';
import { createTranslator, type Translator } from './translator';

function desktopLanguages(): readonly string[] {
  if (typeof navigator === 'undefined') return [];
  return navigator.languages.length > 0 ? navigator.languages : [navigator.language];
}

let current: Translator | null = null;

/**
 * The page's translator, in the desktop's language; the web engine takes it from the locale the
 * program was started in.
 */
export function pageTranslator(): Translator {
  if (current === null) {
    const { language, locale } = pickLanguage(desktopLanguages());
    current = createTranslator(language, CATALOGUES[language], locale);
  }
  return current;
}

/** For tests: the translator every later call gets, or null to go back to the desktop's. */
export function setPageTranslator(translator: Translator | null): void {
  current = translator;
}
