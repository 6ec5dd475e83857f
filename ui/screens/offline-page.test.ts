import { describe, expect, it, vi } from 'vitest';
import { createTranslator, en, type Catalogue, type MessageKey } from '../i18n';
import { de } from '../i18n/de';
import HTML from '../signin-offline.html?raw';
import { showOfflinePage, speakOfflinePage, wireOfflinePage } from './offline-page';

function offlinePage(): Document {
  return new DOMParser().parseFromString(HTML, 'text/html');
}

function shownTexts(page: Document): string[] {
  const walker = page.createTreeWalker(page.body, NodeFilter.SHOW_TEXT);
  const texts: string[] = [];
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.textContent?.trim() ?? '';
    if (text !== '' && node.parentElement?.closest('script, style') == null) texts.push(text);
  }
  return [page.title, ...texts];
}

describe('the page the sign-in window shows offline', () => {
  it('takes every word it shows from the catalogue', () => {
    const marked = Object.fromEntries(
      (Object.keys(en) as MessageKey[]).map((key) => [key, `⟦${en[key]}⟧`]),
    ) as Catalogue;
    const page = offlinePage();
    speakOfflinePage(page, createTranslator('en', marked));
    expect(shownTexts(page).filter((text) => !/^⟦.*⟧$/.test(text))).toEqual([]);
  });

  it('says the same in English as before it was translated', () => {
    const page = offlinePage();
    const before = shownTexts(page);
    speakOfflinePage(page, createTranslator('en', en));
    expect(shownTexts(page)).toEqual(before);
  });

  it('speaks German', () => {
    const page = offlinePage();
    speakOfflinePage(page, createTranslator('de', de));
    expect(shownTexts(page)).toEqual([
      'Anmeldung konnte nicht geladen werden',
      'Der Anmeldedienst ist nicht erreichbar',
      'Prüfen Sie Ihre Internetverbindung und versuchen Sie es dann erneut.',
      'Erneut versuchen',
      'Schließen',
    ]);
  });

  it.each([
    ['?retry=https%3A%2F%2Fprovider.example%2Flogin', 'https://provider.example/login'],
    ['?retry=javascript%3Aalert(1)', null],
    ['?retry=http%3A%2F%2Fprovider.example%2F', null],
    ['', null],
  ])('with %j, "Try again" goes to %j', (search, target) => {
    const page = offlinePage();
    const replace = vi.fn();
    const location = { search, pathname: '/signin-offline.html', replace } as unknown as Location;
    wireOfflinePage(page, location);
    showOfflinePage(page);
    const retry = page.getElementById('retry')!;
    expect(retry.hidden).toBe(target === null);
    retry.click();
    expect(replace.mock.calls).toEqual(target === null ? [] : [[target]]);

    page.getElementById('close')!.click();
    expect(replace).toHaveBeenLastCalledWith('/signin-offline.html?close');
    expect(page.querySelector('main')!.hidden).toBe(false);
  });
});
