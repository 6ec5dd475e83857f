import type { Catalogue } from './en';

export const de: Catalogue = {
  'app.title': 'Auto-Downloader',
  'app.logo': 'Corvella',
  'app.loading': 'Wird geladen …',
  'app.signedInAs': 'Angemeldet als',
  'app.signOut': 'Abmelden',
  'app.waitingForNetwork': 'Warten auf das Netzwerk …',
  'app.sessionLost': 'Die Verbindung wurde getrennt. Bitte melden Sie sich erneut an.',

  'login.unavailableHeading': 'Anmeldung nicht verfügbar',
  'login.unavailable':
    'Memberstack ist für diesen Build nicht eingerichtet. Setzen Sie <code>CORVELLA_MEMBERSTACK_PUBLIC_KEY</code> in <code>CMakePresets.json</code> und bauen Sie erneut.',
  'login.signingIn': 'Sie werden angemeldet …',
  'login.heading': 'Anmelden',
  'login.sameAccount': 'Verwenden Sie dasselbe Corvella-Konto wie auf der Website.',
  'login.noAccount':
    'Kein Konto gefunden. Verbinden Sie zuerst Google in <link>Ihrem Profil</link>.',
  'login.email': 'E-Mail',
  'login.emailPlaceholder': 'sie@beispiel.de',
  'login.sending': 'Wird gesendet …',
  'login.sendCode': 'Anmeldecode senden',
  'login.code': 'Anmeldecode',
  'login.codePlaceholder': '6-stelliger Code',
  'login.back': 'Zurück',
  'login.verifying': 'Wird geprüft …',
  'login.continue': 'Weiter',
  'login.or': 'oder',
  'login.google': 'Mit Google fortfahren',
  'login.enterEmail': 'Geben Sie Ihre E-Mail-Adresse ein.',
  'login.enterCode': 'Geben Sie den Code aus Ihrer E-Mail ein.',
  'login.codeSent':
    'Wir haben Ihnen einen Anmeldecode per E-Mail gesendet. Geben Sie ihn unten ein.',
  'login.openingWindow': 'Anmeldefenster wird geöffnet …',
  'login.sendFailed': 'Der Anmeldecode konnte nicht gesendet werden',
  'login.verifyFailed': 'Ungültiger oder abgelaufener Code',
  'login.googleFailed': 'Anmeldung mit Google fehlgeschlagen',
  'login.signInFailed': 'Anmeldung fehlgeschlagen',
  'login.googleTimedOut':
    'Die Anmeldung mit Google hat zu lange gedauert. Versuchen Sie es erneut.',
  'login.openFailed': 'Das Anmeldefenster konnte nicht geöffnet werden',
  'login.googleNotOpened':
    'Die Anmeldung mit Google konnte nicht geöffnet werden. Melden Sie sich stattdessen mit einem Code per E-Mail an oder starten Sie die App nach dem Aktualisieren neu.',
  'login.googleIncomplete':
    'Die Anmeldung mit Google wurde nicht abgeschlossen. Schließen Sie das Anmeldefenster und versuchen Sie es erneut.',
  'login.notProvisioned':
    'Anmeldung nicht möglich. Prüfen Sie, ob Ihr Corvella-Konto vollständig eingerichtet ist.',
  'login.googleExchange':
    '{message} Im Anmeldefenster sind Sie möglicherweise mit einem anderen Corvella-Konto angemeldet. Melden Sie sich per E-Mail an oder melden Sie sich auf {domain} ab und verwenden Sie Google erneut.',
  'login.notConfigured': 'Memberstack ist nicht eingerichtet',
  'login.noSessionToken': 'Die Anmeldung bei Memberstack hat kein Sitzungstoken geliefert',
  'login.invalidOAuth':
    'Ungültige OAuth-Antwort. Schließen Sie die Google-Anmeldung im Anmeldefenster ab und versuchen Sie es erneut.',
  'login.oauthMissing': 'In der OAuth-Antwort fehlen Mitglied oder Token',
  'login.notLive':
    'Die Anmeldung für den Auto-Downloader ist auf {domain} noch nicht freigeschaltet. Stellen Sie in Webflow Cloud den Branch bereit, der {path} enthält. Für Entwickler der Website: Um mit einer lokal laufenden Kopie der Website zu testen, bauen Sie die App mit CORVELLA_BACKEND_BASE, das auf diese Kopie zeigt.',
  'login.unexpectedResponse':
    'Der Anmeldeserver hat unerwartet geantwortet ({status}). Versuchen Sie es später erneut.',
  'login.invalidApiUrl':
    'Ungültige API-Adresse. Die Build-Einstellung CORVELLA_BACKEND_BASE muss die Adresse der Website enthalten und mit „https://“ beginnen (erhalten: „{url}“).',

  'offline.title': 'Anmeldung konnte nicht geladen werden',
  'offline.heading': 'Der Anmeldedienst ist nicht erreichbar',
  'offline.advice': 'Prüfen Sie Ihre Internetverbindung und versuchen Sie es dann erneut.',
  'offline.retry': 'Erneut versuchen',
  'offline.close': 'Schließen',

  'setup.watchFolder': 'Überwachter Ordner',
  'setup.chooseInStorage': 'Wählen Sie einen Ordner in Ihrem Corvella-Speicher.',
  'setup.selected': 'Ausgewählt:',
  'setup.newSubfolder': 'Name des neuen Unterordners',
  'setup.create': 'Im ausgewählten Ordner erstellen',
  'setup.autoDownload': 'Neue Dateien im ausgewählten Ordner werden automatisch heruntergeladen.',
  'setup.localFolder': 'Lokaler Zielordner',
  'setup.noFolder': 'Kein Ordner ausgewählt',
  'setup.chooseFolder': 'Ordner wählen',
  'setup.chooserTitle': 'Lokalen Zielordner wählen',
  'setup.catchUp': 'Auch Dateien herunterladen, die in meiner Abwesenheit angekommen sind',
  'setup.includeSubfolders': 'Unterordner einbeziehen',
  'setup.general': 'Allgemein',
  'setup.startAtLogin': 'Beim Anmelden starten',
  'setup.notifications': 'Benachrichtigungen',
  'setup.playSound': 'Ton abspielen, wenn eine Datei heruntergeladen wurde',
  'setup.showAlerts': 'Hinweis anzeigen, wenn eine Datei heruntergeladen wurde',
  'setup.saved': 'Gespeichert',
  'setup.save': 'Einstellungen speichern',
  'setup.starting': 'Wird gestartet …',
  'setup.start': 'Überwachung starten',
  'setup.startAtLoginFailed': 'Der Start beim Anmelden kann nicht geändert werden.',
  'setup.noWatchFolder': 'Wählen Sie einen überwachten Ordner innerhalb von „Speicher“',
  'setup.noLocalFolder': 'Wählen Sie einen lokalen Zielordner',
  'setup.saveFailed': 'Die Einstellungen konnten nicht gespeichert werden',
  'setup.startFailed': 'Die Überwachung konnte nicht gestartet werden',
  'setup.loadFailed': 'Der Ordner konnte nicht geladen werden',
  'setup.createFailed': 'Der Ordner konnte nicht erstellt werden',

  'tree.label': 'Speicherordner',
  'tree.root': 'Speicher',
  'tree.collapse': 'Ordner zuklappen',
  'tree.expand': 'Ordner aufklappen',
  'tree.empty': 'Keine Unterordner',

  'folderName.notText': 'Ein Ordnername muss Text sein.',
  'folderName.empty': 'Geben Sie einen Namen für den neuen Ordner ein.',
  'folderName.dots': 'Ein Ordner darf nicht „.“ oder „..“ heißen.',
  'folderName.separator': 'Ein Ordnername darf weder „/“ noch „\\“ enthalten.',
  'folderName.notUnicode': 'Ein Ordnername muss gültiger Unicode-Text sein.',
  'folderName.control': 'Ein Ordnername darf keine Steuerzeichen enthalten.',
  'folderName.direction':
    'Ein Ordnername darf keine Zeichen enthalten, die die Schreibrichtung ändern.',
  'folderName.tooLong': 'Ein Ordnername darf höchstens 255 Byte lang sein.',
  'folderName.reserved': 'Dieser Name ist den temporären Dateien des Programms vorbehalten.',

  'monitor.watching': 'Überwachung aktiv',
  'monitor.watchFolder': 'Überwachter Ordner:',
  'monitor.localFolder': 'Lokaler Ordner:',
  'monitor.countSession': 'In dieser Sitzung heruntergeladene Dateien',
  'monitor.countToday': 'Heute heruntergeladene Dateien',
  'monitor.remoteFiles':
    '{count, plural, one {# Datei im überwachten Ordner} other {# Dateien im überwachten Ordner}}',
  'monitor.pausedUntil': 'Pausiert bis {time}',
  'monitor.treeDepth':
    'Unterordner, die mehr als {levels, number} Ebenen unter dem überwachten Ordner liegen, werden nicht überwacht.',
  'monitor.treeFolders':
    'Nur die ersten {count, number} Unterordner werden überwacht; Dateien in den übrigen werden nicht heruntergeladen.',
  'monitor.outage':
    '{seconds, plural, one {Corvella ist nicht erreichbar – neuer Versuch jede Sekunde} other {Corvella ist nicht erreichbar – neuer Versuch alle # Sekunden}}',
  'monitor.details': 'Details',
  'monitor.leftAlone':
    '{count, plural, one {# Datei, die in Ihrer Abwesenheit angekommen ist, wurde nicht heruntergeladen.} other {# Dateien, die in Ihrer Abwesenheit angekommen sind, wurden nicht heruntergeladen.}}',
  'monitor.downloadThem': 'Jetzt herunterladen',
  'monitor.downloading': 'Wird heruntergeladen',
  'monitor.lastDownload': 'Letzter Download:',
  'monitor.failedHeading': 'Fehlgeschlagene Downloads ({count, number})',
  'monitor.clear': 'Leeren',
  'monitor.alertsHeading': 'Benachrichtigungseinstellungen',
  'monitor.alertsLine':
    'Ton: {sound, select, on {An} other {Aus}} · Hinweise: {alerts, select, on {An} other {Aus}}',
  'monitor.editSettings': 'Einstellungen bearbeiten',
  'monitor.stop': 'Überwachung beenden',

  'transfer.part': '{received} von {total}',
  'transfer.speed': '{amount}/s',
  'transfer.seconds': 'noch {n, number} s',
  'transfer.minutes': 'noch {n, number} min',
  'transfer.hours': 'noch {h, number} h {m, number} min',

  'size.bytes': '{n, plural, one {# Byte} other {# Byte}}',
  'size.KB': '{n} KB',
  'size.MB': '{n} MB',
  'size.GB': '{n} GB',
  'size.TB': '{n} TB',

  'recent.heading': 'Letzte Downloads',
  'recent.openFolder': 'Lokalen Ordner öffnen',
  'recent.none': 'Es sind noch keine Dateien angekommen.',
  'recent.keptAs': 'Ihre eigene Datei mit diesem Namen wurde als {name} behalten',
  'recent.openLabel': '{name} öffnen',
  'recent.open': 'Öffnen',
  'recent.showLabel': '{name} im Ordner anzeigen',
  'recent.show': 'Im Ordner anzeigen',

  'failure.notFound': 'Datei nicht gefunden',
  'failure.notFoundText':
    'Die Datei ist nicht mehr im überwachten Ordner. Sie wurde möglicherweise verschoben, umbenannt oder gelöscht, bevor der Download abgeschlossen war (zum Beispiel, weil die Synchronisierung sie nach „Gesendet“ verschoben hat).',
  'failure.denied': 'Zugriff verweigert',
  'failure.deniedText':
    'Die App konnte den Download nicht autorisieren. Melden Sie sich ab und wieder an und versuchen Sie es dann erneut.',
  'failure.timedOut': 'Zeitüberschreitung beim Download',
  'failure.timedOutText':
    'Der Server hat zu lange nicht geantwortet. Die App versucht es in der Regel bei der nächsten Prüfung automatisch erneut.',
  'failure.tooMany': 'Zu viele Anfragen',
  'failure.tooManyText':
    'Der Server hat die App gebeten, langsamer zu werden. Sie versucht es bei der nächsten Prüfung erneut.',
  'failure.server': 'Serverfehler',
  'failure.serverText':
    'Beim Vorbereiten der Datei ist auf dem Speicherserver ein interner Fehler aufgetreten. Versuchen Sie es in Kürze erneut.',
  'failure.unavailable': 'Server vorübergehend nicht verfügbar',
  'failure.unavailableText':
    'Der Download-Proxy konnte den Speicher nicht erreichen (Bad Gateway). Das passiert oft, wenn die Datei während des Downloads verschoben oder gelöscht wurde oder der Server kurzzeitig überlastet war.',
  'failure.withStatus': 'Download fehlgeschlagen ({code})',
  'failure.retryLater':
    'Die Datei konnte nicht heruntergeladen werden. Lassen Sie sie im überwachten Ordner; die App versucht es bei der nächsten Prüfung erneut, sobald es möglich ist.',
  'failure.notSaved': 'Datei konnte nicht gespeichert werden',
  'failure.notSavedText':
    'Der lokale Download-Ordner fehlt oder der Pfad ist ungültig. Prüfen Sie, ob der Zielordner noch existiert, und versuchen Sie es dann erneut.',
  'failure.noFolder': 'Kein Download-Ordner',
  'failure.noFolderText':
    'Wählen Sie in den Einstellungen einen lokalen Ordner, bevor Sie die Überwachung starten.',
  'failure.notChecked': 'Überwachter Ordner konnte nicht geprüft werden',
  'failure.failed': 'Download fehlgeschlagen',
  'failure.nameRefused': 'Dateiname nicht zulässig',
  'failure.nameTaken': 'Doppelter Dateiname',
  'storage.listFailed': 'Der Ordner konnte nicht aufgelistet werden ({status})',
  'storage.createFailed': 'Der Ordner konnte nicht erstellt werden ({status})',
  'storage.notAList': 'Die Antwort auf die Ordnerabfrage ist keine Liste',
  'failure.unsafeFolder': 'Unsicherer Ordnername: {name} ({problem})',
  'failure.notInWatchFolder': 'Nicht im überwachten Ordner: {path}',
  'failure.unknown': 'Unbekannter Fehler',
  'failure.pollFailed': 'Prüfung fehlgeschlagen',

  'refusal.notText':
    'Nicht heruntergeladen: Die Liste gibt dieser Datei einen Namen, der kein Text ist ({name}).',
  'refusal.empty': 'Nicht heruntergeladen: Die Liste gibt dieser Datei einen leeren Namen.',
  'refusal.dots': 'Nicht heruntergeladen: „{name}“ ist kein Dateiname.',
  'refusal.separator':
    'Nicht heruntergeladen: Der Name „{name}“ enthält „/“ oder „\\“, was ein Dateiname nicht enthalten kann.',
  'refusal.notUnicode': 'Nicht heruntergeladen: Der Name „{name}“ ist kein gültiger Unicode-Text.',
  'refusal.control': 'Nicht heruntergeladen: Der Name „{name}“ enthält ein Steuerzeichen.',
  'refusal.direction':
    'Nicht heruntergeladen: Der Name „{name}“ enthält ein Zeichen, das die Schreibrichtung ändert und so den Dateityp verschleiern kann.',
  'refusal.tooLong':
    'Nicht heruntergeladen: Der Name „{name}“ ist {bytes} Byte lang; ein Dateiname darf höchstens {max} Byte lang sein.',
  'refusal.reserved':
    'Nicht heruntergeladen: Der Name „{name}“ hat die Form der temporären Dateien des Programms.',
  'refusal.taken':
    'Nicht heruntergeladen: Eine weiter oben im selben Ordner aufgeführte Datei hat denselben Namen, „{name}“.',
  'refusal.rename':
    'Benennen Sie die Datei im überwachten Ordner um, damit sie heruntergeladen wird.',
  'refusal.renameBoth':
    'Benennen Sie eine der beiden im überwachten Ordner um, damit beide heruntergeladen werden.',

  'announce.downloaded': '{name} heruntergeladen',
  'announce.failed': 'Download fehlgeschlagen: {name}',
  'announce.signedOut': 'Abgemeldet',

  'notice.settingsUnreadable':
    'Ihre Einstellungsdatei konnte nicht gelesen werden, daher werden die Standardeinstellungen verwendet. Wählen Sie Ihre Ordner erneut.',
  'notice.keyringFailed':
    'Ihre Anmeldung konnte nicht im Schlüsselbund des Systems gespeichert werden. Nach einem Neustart müssen Sie sich daher erneut anmelden.',
  'notice.signedOut': 'Abgemeldet – melden Sie sich erneut an, um weiter herunterzuladen',
  'notice.closedTitle': 'Corvella überwacht weiter im Hintergrund',
  'notice.closedBody': 'Über das Symbol im Infobereich öffnen Sie das Fenster wieder.',
  'notice.downloaded': 'Datei heruntergeladen',
  'notice.burstTitle':
    '{count, plural, one {# Datei heruntergeladen} other {# Dateien heruntergeladen}}',
  'notice.keptAs': '{name}\nIhre eigene Datei mit diesem Namen wurde als {kept} behalten',
  'notice.burstNames': '{names} und {more, number} weitere',
  'notice.burstFolder': 'in {folder}',
  'notice.burstKept':
    '{count, plural, one {Eine eigene Datei daneben behalten} other {# eigene Dateien daneben behalten}}',
};
