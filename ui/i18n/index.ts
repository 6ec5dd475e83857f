export { richText, TranslatorProvider, useTranslator } from './context';
export { en, type Catalogue, type MessageKey } from './en';
export { LANGUAGES, pickLanguage, type Language } from './language';
export { pageTranslator, setPageTranslator, startInPageLanguage } from './page';
export { createTranslator, ENGLISH, type MessageValues, type Translator } from './translator';
