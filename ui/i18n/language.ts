/** The languages the page speaks; English is the source and the fallback. */
export const LANGUAGES = ['en', 'de', 'fr', 'es'] as const;
export type Language = (typeof LANGUAGES)[number];

/**
 * The first of the desktop's languages that the page speaks, with the locale its numbers and
 * dates follow: the desktop's own ("de-AT" keeps Austrian formats), or the language alone when the
 * desktop names no usable one.
 */
export function pickLanguage(tags: readonly string[]): { language: Language; locale: string } {
  for (const tag of tags) {
    const primary = tag.split(/[-_]/)[0]?.toLowerCase() ?? '';
    const language = LANGUAGES.find((known) => known === primary);
    if (language === undefined) continue;
    return { language, locale: canonicalLocale(tag) ?? language };
  }
  return { language: 'en', locale: canonicalLocale(tags[0] ?? '') ?? 'en' };
}

// "de_DE.UTF-8" as a desktop writes it is "de-DE" to Intl; anything Intl refuses is dropped.
function canonicalLocale(tag: string): string | null {
  const bare = tag.split(/[.@]/)[0]?.replace(/_/g, '-') ?? '';
  if (bare === '' || bare === 'C' || bare === 'POSIX') return null;
  try {
    return Intl.getCanonicalLocales(bare)[0] ?? null;
  } catch {
    return null;
  }
}
