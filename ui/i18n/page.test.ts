import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Language } from './language';
import { pageTranslator, setPageTranslator, startInPageLanguage } from './page';

const chunks = vi.hoisted(() => ({ missing: false }));
vi.mock('./catalogues', async (importOriginal) => {
  const { loadCatalogue } = await importOriginal<typeof import('./catalogues')>();
  return {
    loadCatalogue: (language: Language) =>
      chunks.missing ? Promise.reject(new Error('no such chunk')) : loadCatalogue(language),
  };
});

afterEach(() => {
  chunks.missing = false;
  setPageTranslator(null);
  document.documentElement.lang = 'en';
});

describe('the first frame in the desktop language', () => {
  it('draws an English desktop at once, as before', () => {
    const render = vi.fn();
    void startInPageLanguage(render, ['en-GB']);
    expect(render).toHaveBeenCalledTimes(1);
    expect(pageTranslator().locale).toBe('en-GB');
  });

  it.each([
    [['de-DE'], 'de', 'Abmelden'],
    [['fr-CA'], 'fr', 'Se déconnecter'],
    [['es-MX'], 'es', 'Cerrar sesión'],
  ])('draws %j only once its words have come', async (languages, language, signOut) => {
    const render = vi.fn(() => {
      // What the screens read while drawing the first frame.
      expect(pageTranslator().t('app.signOut')).toBe(signOut);
    });
    const started = startInPageLanguage(render, languages);
    expect(render).not.toHaveBeenCalled();
    await started;
    expect(render).toHaveBeenCalledTimes(1);
    expect(document.documentElement.lang).toBe(language);
  });

  it('draws in English when the words cannot be read, rather than not at all', async () => {
    chunks.missing = true;
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const render = vi.fn();
    await startInPageLanguage(render, ['de-DE']);
    expect(render).toHaveBeenCalledTimes(1);
    expect(pageTranslator().t('app.signOut')).toBe('Sign out');
    // Numbers still follow the desktop.
    expect(pageTranslator().number(1.5, 1)).toBe('1,5');
  });
});
