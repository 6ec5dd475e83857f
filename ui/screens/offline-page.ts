import { en, type MessageKey } from '../i18n/en';
import type { Translator } from '../i18n/translator';

function isMessageKey(key: string | undefined): key is MessageKey {
  return key !== undefined && Object.hasOwn(en, key);
}

/** The words of the page the sign-in window shows when a provider's page cannot load. */
export function speakOfflinePage(page: Document, tr: Translator): void {
  page.title = tr.t('offline.title');
  for (const element of page.querySelectorAll<HTMLElement>('[data-text]')) {
    const key = element.dataset.text;
    if (isMessageKey(key)) element.textContent = tr.t(key);
  }
}

/**
 * The page's two buttons: "Try again" goes back to the page that failed, and only ever to a web
 * address; "Close" asks the program to hide the window, which it does when the page loads with
 * "?close".
 */
export function wireOfflinePage(page: Document, location: Location): void {
  const retry = new URLSearchParams(location.search).get('retry');
  const button = page.getElementById('retry');
  if (button !== null) {
    if (retry !== null && /^https:\/\//i.test(retry)) {
      button.addEventListener('click', () => location.replace(retry));
    } else {
      button.hidden = true;
    }
  }
  page.getElementById('close')?.addEventListener('click', () => {
    location.replace(location.pathname + '?close');
  });
}

/** Shows the page, with the keyboard on the first button there is. */
export function showOfflinePage(page: Document): void {
  const main = page.querySelector('main');
  if (main !== null) main.hidden = false;
  const first = [...page.querySelectorAll<HTMLElement>('button')].find((button) => !button.hidden);
  first?.focus();
}
