import { de } from './de';
import { en, type Catalogue } from './en';
import { es } from './es';
import { fr } from './fr';
import type { Language } from './language';

export const CATALOGUES: Readonly<Record<Language, Catalogue>> = { en, de, fr, es };
