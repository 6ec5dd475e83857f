import { pageTranslator, startInPageLanguage } from './i18n/page';
import { showOfflinePage, speakOfflinePage, wireOfflinePage } from './screens/offline-page';

wireOfflinePage(document, location);
void startInPageLanguage(() => {
  speakOfflinePage(document, pageTranslator());
  showOfflinePage(document);
});
