import type { Catalogue } from './en';

export const fr: Catalogue = {
  'app.title': 'Auto-Downloader',
  'app.logo': 'Corvella',
  'app.loading': 'Chargement…',
  'app.signedInAs': 'Connecté en tant que',
  'app.signOut': 'Se déconnecter',
  'app.waitingForNetwork': 'En attente du réseau…',
  'app.sessionLost': 'La connexion a été perdue, veuillez vous reconnecter',

  'login.unavailableHeading': 'Connexion indisponible',
  'login.unavailable':
    'Memberstack n’est pas configuré pour cette version. Définissez <code>CORVELLA_MEMBERSTACK_PUBLIC_KEY</code> dans <code>CMakePresets.json</code> et recompilez.',
  'login.signingIn': 'Connexion en cours…',
  'login.heading': 'Connexion',
  'login.sameAccount': 'Utilisez le même compte Corvella que sur le site web.',
  'login.noAccount': 'Aucun compte trouvé. Associez d’abord Google dans <link>votre profil</link>.',
  'login.email': 'E-mail',
  'login.emailPlaceholder': 'vous@exemple.fr',
  'login.sending': 'Envoi…',
  'login.sendCode': 'Envoyer le code de connexion',
  'login.code': 'Code de connexion',
  'login.codePlaceholder': 'Code à 6 chiffres',
  'login.back': 'Retour',
  'login.verifying': 'Vérification…',
  'login.continue': 'Continuer',
  'login.or': 'ou',
  'login.google': 'Continuer avec Google',
  'login.enterEmail': 'Saisissez votre adresse e-mail.',
  'login.enterCode': 'Saisissez le code reçu par e-mail.',
  'login.codeSent':
    'Nous vous avons envoyé un code de connexion par e-mail. Saisissez-le ci-dessous.',
  'login.openingWindow': 'Ouverture de la fenêtre de connexion…',
  'login.sendFailed': 'Impossible d’envoyer le code de connexion',
  'login.verifyFailed': 'Code non valide ou expiré',
  'login.googleFailed': 'La connexion avec Google a échoué',
  'login.signInFailed': 'La connexion a échoué',
  'login.googleTimedOut': 'La connexion avec Google a expiré. Réessayez.',
  'login.openFailed': 'Impossible d’ouvrir la fenêtre de connexion',
  'login.googleNotOpened':
    'Impossible d’ouvrir la connexion avec Google. Connectez-vous plutôt avec un code reçu par e-mail, ou redémarrez l’application après l’avoir mise à jour.',
  'login.googleIncomplete':
    'La connexion avec Google n’a pas abouti. Fermez la fenêtre de connexion et réessayez.',
  'login.notProvisioned':
    'Connexion impossible. Vérifiez que votre compte Corvella est entièrement configuré.',
  'login.googleExchange':
    '{message} Vous êtes peut-être connecté à un autre compte Corvella dans la fenêtre de connexion. Essayez la connexion par e-mail, ou déconnectez-vous sur {domain} et utilisez à nouveau Google.',
  'login.notConfigured': 'Memberstack n’est pas configuré',
  'login.noSessionToken': 'La connexion Memberstack n’a pas renvoyé de jeton de session',
  'login.invalidOAuth':
    'Réponse OAuth non valide. Terminez la connexion Google dans la fenêtre de connexion, puis réessayez.',
  'login.oauthMissing': 'Membre ou jeton manquant dans la réponse OAuth',
  'login.notLive':
    'La connexion à Auto-Downloader n’est pas encore active sur {domain}. Dans Webflow Cloud, déployez la branche qui contient {path}. Développeurs du site : pour tester avec une copie du site exécutée en local, compilez l’application avec CORVELLA_BACKEND_BASE pointant vers cette copie.',
  'login.unexpectedResponse':
    'Le serveur de connexion a renvoyé une réponse inattendue ({status}). Réessayez plus tard.',
  'login.invalidApiUrl':
    'Adresse d’API non valide. Le paramètre de compilation CORVELLA_BACKEND_BASE doit contenir l’adresse du site web et commencer par « https:// » (reçu : « {url} »).',

  'offline.title': 'Impossible de charger la connexion',
  'offline.heading': 'Le service de connexion est injoignable',
  'offline.advice': 'Vérifiez votre connexion Internet, puis réessayez.',
  'offline.retry': 'Réessayer',
  'offline.close': 'Fermer',

  'setup.watchFolder': 'Dossier surveillé',
  'setup.chooseInStorage': 'Choisissez un dossier dans votre stockage Corvella.',
  'setup.selected': 'Sélection :',
  'setup.newSubfolder': 'Nom du nouveau sous-dossier',
  'setup.create': 'Créer dans le dossier sélectionné',
  'setup.autoDownload':
    'Les nouveaux fichiers du dossier sélectionné seront téléchargés automatiquement.',
  'setup.localFolder': 'Dossier local de destination',
  'setup.noFolder': 'Aucun dossier sélectionné',
  'setup.chooseFolder': 'Choisir un dossier',
  'setup.chooserTitle': 'Choisir le dossier local de destination',
  'setup.catchUp': 'Télécharger aussi les fichiers arrivés en mon absence',
  'setup.includeSubfolders': 'Inclure les sous-dossiers',
  'setup.general': 'Général',
  'setup.startAtLogin': 'Démarrer à l’ouverture de session',
  'setup.notifications': 'Notifications',
  'setup.playSound': 'Émettre un son lorsqu’un fichier est téléchargé',
  'setup.showAlerts': 'Afficher une alerte lorsqu’un fichier est téléchargé',
  'setup.saved': 'Enregistré',
  'setup.save': 'Enregistrer les réglages',
  'setup.starting': 'Démarrage…',
  'setup.start': 'Lancer la surveillance',
  'setup.startAtLoginFailed': 'Impossible de modifier le démarrage à l’ouverture de session.',
  'setup.noWatchFolder': 'Choisissez un dossier à surveiller dans « Stockage »',
  'setup.noLocalFolder': 'Choisissez un dossier local de destination',
  'setup.saveFailed': 'Impossible d’enregistrer les réglages',
  'setup.startFailed': 'Impossible de lancer la surveillance',
  'setup.loadFailed': 'Impossible de charger le dossier',
  'setup.createFailed': 'Impossible de créer le dossier',

  'tree.label': 'Dossiers du stockage',
  'tree.root': 'Stockage',
  'tree.collapse': 'Replier le dossier',
  'tree.expand': 'Déplier le dossier',
  'tree.empty': 'Aucun sous-dossier',

  'folderName.notText': 'Un nom de dossier doit être du texte.',
  'folderName.empty': 'Saisissez un nom pour le nouveau dossier.',
  'folderName.dots': 'Un dossier ne peut pas s’appeler « . » ni « .. ».',
  'folderName.separator': 'Un nom de dossier ne peut contenir ni « / » ni « \\ ».',
  'folderName.notUnicode': 'Un nom de dossier doit être un texte Unicode valide.',
  'folderName.control': 'Un nom de dossier ne peut pas contenir de caractères de contrôle.',
  'folderName.direction':
    'Un nom de dossier ne peut pas contenir de caractères qui changent le sens du texte.',
  'folderName.tooLong': 'Un nom de dossier ne peut pas dépasser 255 octets.',
  'folderName.reserved': 'Ce nom est réservé aux fichiers temporaires du programme.',

  'monitor.watching': 'Surveillance en cours',
  'monitor.watchFolder': 'Dossier surveillé :',
  'monitor.localFolder': 'Dossier local :',
  'monitor.countSession': 'Fichiers téléchargés pendant cette session',
  'monitor.countToday': 'Fichiers téléchargés aujourd’hui',
  'monitor.remoteFiles':
    '{count, plural, one {# fichier dans le dossier surveillé} many {# de fichiers dans le dossier surveillé} other {# fichiers dans le dossier surveillé}}',
  'monitor.pausedUntil': 'En pause jusqu’à {time}',
  'monitor.treeDepth':
    'Les sous-dossiers situés à plus de {levels, number} niveaux sous le dossier surveillé ne sont pas surveillés.',
  'monitor.treeFolders':
    'Seuls les {count, number} premiers sous-dossiers sont surveillés ; les fichiers des autres ne sont pas téléchargés.',
  'monitor.outage':
    '{seconds, plural, =1 {Impossible de joindre Corvella — nouvel essai chaque seconde} one {Impossible de joindre Corvella — nouvel essai toutes les # secondes} many {Impossible de joindre Corvella — nouvel essai toutes les # de secondes} other {Impossible de joindre Corvella — nouvel essai toutes les # secondes}}',
  'monitor.details': 'Détails',
  'monitor.leftAlone':
    '{count, plural, one {# fichier arrivé en votre absence n’a pas été téléchargé.} many {# de fichiers arrivés en votre absence n’ont pas été téléchargés.} other {# fichiers arrivés en votre absence n’ont pas été téléchargés.}}',
  'monitor.downloadThem': 'Les télécharger maintenant',
  'monitor.downloading': 'Téléchargements en cours',
  'monitor.lastDownload': 'Dernier téléchargement :',
  'monitor.failedHeading': 'Téléchargements échoués ({count, number})',
  'monitor.clear': 'Effacer',
  'monitor.alertsHeading': 'Réglages des notifications',
  'monitor.alertsLine':
    'Son : {sound, select, on {activé} other {désactivé}} · Alertes : {alerts, select, on {activées} other {désactivées}}',
  'monitor.editSettings': 'Modifier les réglages',
  'monitor.stop': 'Arrêter la surveillance',

  'transfer.part': '{received} sur {total}',
  'transfer.speed': '{amount}/s',
  'transfer.seconds': '{n, number} s restantes',
  'transfer.minutes': '{n, number} min restantes',
  'transfer.hours': '{h, number} h {m, number} min restantes',

  'size.bytes': '{n, plural, one {# octet} many {# d’octets} other {# octets}}',
  'size.KB': '{n} ko',
  'size.MB': '{n} Mo',
  'size.GB': '{n} Go',
  'size.TB': '{n} To',

  'recent.heading': 'Téléchargements récents',
  'recent.openFolder': 'Ouvrir le dossier local',
  'recent.none': 'Aucun fichier n’est encore arrivé.',
  'recent.keptAs': 'Votre propre fichier du même nom a été conservé sous le nom {name}',
  'recent.openLabel': 'Ouvrir {name}',
  'recent.open': 'Ouvrir',
  'recent.showLabel': 'Afficher {name} dans le dossier',
  'recent.show': 'Afficher dans le dossier',

  'failure.notFound': 'Fichier introuvable',
  'failure.notFoundText':
    'Le fichier n’est plus dans le dossier surveillé. Il a peut-être été déplacé, renommé ou supprimé avant la fin du téléchargement (par exemple, déplacé vers Envoyés par la synchronisation).',
  'failure.denied': 'Accès refusé',
  'failure.deniedText':
    'L’application n’a pas pu autoriser le téléchargement. Déconnectez-vous, reconnectez-vous, puis réessayez.',
  'failure.timedOut': 'Délai de téléchargement dépassé',
  'failure.timedOutText':
    'Le serveur a mis trop de temps à répondre. L’application réessaie généralement automatiquement à la vérification suivante.',
  'failure.tooMany': 'Trop de requêtes',
  'failure.tooManyText':
    'Le serveur a demandé à l’application de ralentir. Elle réessaiera à la vérification suivante.',
  'failure.server': 'Erreur du serveur',
  'failure.serverText':
    'Le serveur de stockage a rencontré une erreur interne en préparant le fichier. Réessayez dans quelques instants.',
  'failure.unavailable': 'Serveur temporairement indisponible',
  'failure.unavailableText':
    'Le proxy de téléchargement n’a pas pu joindre le stockage (Bad Gateway). Cela arrive souvent lorsque le fichier a été déplacé ou supprimé pendant le téléchargement, ou lorsque le serveur était brièvement surchargé.',
  'failure.withStatus': 'Échec du téléchargement ({code})',
  'failure.retryLater':
    'Le fichier n’a pas pu être téléchargé. Laissez-le dans le dossier surveillé : l’application réessaiera à la prochaine vérification si possible.',
  'failure.notSaved': 'Impossible d’enregistrer le fichier',
  'failure.notSavedText':
    'Le dossier local de téléchargement est introuvable ou le chemin n’est pas valide. Vérifiez que le dossier de destination existe toujours, puis réessayez.',
  'failure.noFolder': 'Aucun dossier de téléchargement',
  'failure.noFolderText':
    'Choisissez un dossier local dans les réglages avant de lancer la surveillance.',
  'failure.notChecked': 'Impossible de vérifier le dossier surveillé',
  'failure.failed': 'Échec du téléchargement',
  'failure.nameRefused': 'Nom de fichier non autorisé',
  'failure.nameTaken': 'Nom de fichier en double',
  'storage.listFailed': 'Impossible de lister le dossier ({status})',
  'storage.createFailed': 'Impossible de créer le dossier ({status})',
  'storage.notAList': 'Le contenu renvoyé pour le dossier n’est pas une liste',
  'failure.unsafeFolder': 'Nom de dossier à risque : {name} ({problem})',
  'failure.notInWatchFolder': 'En dehors du dossier surveillé : {path}',
  'failure.unknown': 'Erreur inconnue',
  'failure.pollFailed': 'Échec de la vérification',

  'refusal.notText':
    'Non téléchargé : la liste donne à ce fichier un nom qui n’est pas du texte ({name}).',
  'refusal.empty': 'Non téléchargé : la liste donne à ce fichier un nom vide.',
  'refusal.dots': 'Non téléchargé : « {name} » n’est pas un nom de fichier.',
  'refusal.separator':
    'Non téléchargé : le nom « {name} » contient « / » ou « \\ », qu’un nom de fichier ne peut pas contenir.',
  'refusal.notUnicode': 'Non téléchargé : le nom « {name} » n’est pas un texte Unicode valide.',
  'refusal.control': 'Non téléchargé : le nom « {name} » contient un caractère de contrôle.',
  'refusal.direction':
    'Non téléchargé : le nom « {name} » contient un caractère qui change le sens du texte, ce qui peut masquer le type du fichier.',
  'refusal.tooLong':
    'Non téléchargé : le nom « {name} » fait {bytes} octets ; un nom de fichier ne peut pas dépasser {max} octets.',
  'refusal.reserved':
    'Non téléchargé : le nom « {name} » a la forme des fichiers temporaires du programme.',
  'refusal.taken':
    'Non téléchargé : un fichier listé avant lui dans le même dossier porte le même nom, « {name} ».',
  'refusal.rename': 'Renommez le fichier dans le dossier surveillé pour qu’il soit téléchargé.',
  'refusal.renameBoth':
    'Renommez l’un des deux dans le dossier surveillé pour que les deux soient téléchargés.',

  'announce.downloaded': '{name} téléchargé',
  'announce.failed': 'Échec du téléchargement : {name}',
  'announce.signedOut': 'Déconnecté',

  'notice.settingsUnreadable':
    'Votre fichier de réglages n’a pas pu être lu ; les réglages par défaut sont donc utilisés. Choisissez à nouveau vos dossiers.',
  'notice.keyringFailed':
    'Votre connexion n’a pas pu être enregistrée dans le trousseau du système ; vous devrez donc vous reconnecter après un redémarrage.',
  'notice.signedOut': 'Déconnecté — reconnectez-vous pour continuer à télécharger',
  'notice.closedTitle': 'Corvella continue de surveiller depuis la zone de notification',
  'notice.closedBody': 'Rouvrez la fenêtre depuis l’icône de la zone de notification.',
  'notice.downloaded': 'Fichier téléchargé',
  'notice.burstTitle':
    '{count, plural, one {# fichier téléchargé} many {# de fichiers téléchargés} other {# fichiers téléchargés}}',
  'notice.keptAs': '{name}\nVotre propre fichier du même nom a été conservé sous le nom {kept}',
  'notice.burstNames': '{names} et {more, number} autres',
  'notice.burstFolder': 'dans {folder}',
  'notice.burstKept':
    '{count, plural, =1 {Un de vos propres fichiers conservé à côté} one {# de vos propres fichiers conservé à côté} many {# de vos propres fichiers conservés à côté} other {# de vos propres fichiers conservés à côté}}',
};
