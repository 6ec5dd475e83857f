import { en, type Catalogue } from './en';

// Not translated yet: the English words stand in.
export const de: Catalogue = en;
