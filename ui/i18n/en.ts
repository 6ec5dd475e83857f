/**
 * The page's texts in English, the source every translation follows. Messages are ICU message
 * format: plurals and choices live here, never in code. A text the program sends or matches
 * (the core's errors, log lines) stays out of here and in English; where the page shows one of
 * its own English texts kept in state, `shown()` finds it here by its words.
 */
export const en = {
  'app.title': 'Auto-Downloader',
  'app.logo': 'Corvella',
  'app.loading': 'Loading…',
  'app.signedInAs': 'Signed in as',
  'app.signOut': 'Sign out',
  'app.waitingForNetwork': 'Waiting for the network…',
  'app.sessionLost': 'We lost connection, please log back in',

  'login.unavailableHeading': 'Sign in unavailable',
  'login.unavailable':
    'Memberstack is not configured for this build. Set <code>CORVELLA_MEMBERSTACK_PUBLIC_KEY</code> in <code>CMakePresets.json</code> and build again.',
  'login.signingIn': 'Signing you in…',
  'login.heading': 'Log in',
  'login.sameAccount': 'Use the same Corvella account as the website.',
  'login.noAccount': 'No account found. Connect Google in <link>your profile</link> first.',
  'login.email': 'Email',
  'login.emailPlaceholder': 'you@example.com',
  'login.sending': 'Sending…',
  'login.sendCode': 'Send login code',
  'login.code': 'Login code',
  'login.codePlaceholder': '6-digit code',
  'login.back': 'Back',
  'login.verifying': 'Verifying…',
  'login.continue': 'Continue',
  'login.or': 'or',
  'login.google': 'Continue with Google',
  'login.enterEmail': 'Enter your email address.',
  'login.enterCode': 'Enter the code from your email.',
  'login.codeSent': 'We sent a login code to your email. Enter it below.',
  'login.openingWindow': 'Opening sign-in window…',
  'login.sendFailed': 'Could not send login code',
  'login.verifyFailed': 'Invalid or expired code',
  'login.googleFailed': 'Google sign in failed',
  'login.signInFailed': 'Sign in failed',
  'login.googleTimedOut': 'Google sign-in timed out. Try again.',
  'login.openFailed': 'Could not open sign-in window',
  'login.googleNotOpened':
    'Google sign-in could not open. Use email login code instead, or restart the app after updating.',
  'login.googleIncomplete':
    'Google sign-in did not complete. Close the sign-in window and try again.',
  'login.notProvisioned': 'Could not sign in. Check your Corvella account is fully provisioned.',
  'login.googleExchange':
    '{message} You may be signed into a different Corvella account in the sign-in window. Try email login, or sign out at {domain} and use Google again.',
  'login.notConfigured': 'Memberstack is not configured',
  'login.noSessionToken': 'Memberstack login did not return a session token',
  'login.invalidOAuth':
    'Invalid OAuth response. Complete Google sign-in in the popup, then try again.',
  'login.oauthMissing': 'OAuth response missing member or token',
  'login.notLive':
    'Auto-Downloader sign-in is not live on {domain} yet. In Webflow Cloud, deploy the branch that includes {path}. Site developers: to test against a copy of the site running locally, build the app with CORVELLA_BACKEND_BASE pointing at that copy.',
  'login.unexpectedResponse':
    'Sign-in server returned an unexpected response ({status}). Try again later.',
  'login.invalidApiUrl':
    'Invalid API URL. The build setting CORVELLA_BACKEND_BASE must hold the web site\'s address and start with "https://" (got "{url}").',

  'offline.title': 'Sign-in could not load',
  'offline.heading': 'The sign-in provider could not be reached',
  'offline.advice': 'Check your internet connection, then try again.',
  'offline.retry': 'Try again',
  'offline.close': 'Close',

  'setup.watchFolder': 'Watch folder',
  'setup.chooseInStorage': 'Choose a folder in your Corvella storage.',
  'setup.selected': 'Selected:',
  'setup.newSubfolder': 'New subfolder name',
  'setup.create': 'Create in selected folder',
  'setup.autoDownload': 'New files in the selected folder will be downloaded automatically.',
  'setup.localFolder': 'Local destination folder',
  'setup.noFolder': 'No folder selected',
  'setup.chooseFolder': 'Choose folder',
  'setup.chooserTitle': 'Choose local destination folder',
  'setup.catchUp': 'Also download files that arrived while I was away',
  'setup.includeSubfolders': 'Include subfolders',
  'setup.general': 'General',
  'setup.startAtLogin': 'Start when I log in',
  'setup.notifications': 'Notifications',
  'setup.playSound': 'Play sound when a file is downloaded',
  'setup.showAlerts': 'Show alert when a file is downloaded',
  'setup.saved': 'Saved',
  'setup.save': 'Save settings',
  'setup.starting': 'Starting…',
  'setup.start': 'Start watching',
  'setup.startAtLoginFailed': 'Cannot change the start at login.',
  'setup.noWatchFolder': 'Choose a watch folder inside Storage',
  'setup.noLocalFolder': 'Choose a local destination folder',
  'setup.saveFailed': 'Failed to save settings',
  'setup.startFailed': 'Failed to start watching',
  'setup.loadFailed': 'Failed to load folder',
  'setup.createFailed': 'Failed to create folder',

  'tree.label': 'Storage folders',
  'tree.root': 'Storage',
  'tree.collapse': 'Collapse folder',
  'tree.expand': 'Expand folder',
  'tree.empty': 'No subfolders',

  'folderName.notText': 'A folder name must be text.',
  'folderName.empty': 'Enter a name for the new folder.',
  'folderName.dots': 'A folder cannot be named "." or "..".',
  'folderName.separator': 'A folder name cannot contain "/" or "\\".',
  'folderName.notUnicode': 'A folder name must be valid Unicode text.',
  'folderName.control': 'A folder name cannot contain control characters.',
  'folderName.direction':
    'A folder name cannot contain characters that change the direction of text.',
  'folderName.tooLong': 'A folder name can be at most 255 bytes long.',
  'folderName.reserved': "This name is kept for the program's temporary files.",

  'monitor.watching': 'Watching',
  'monitor.watchFolder': 'Watch folder:',
  'monitor.localFolder': 'Local folder:',
  'monitor.countSession': 'Files downloaded this session',
  'monitor.countToday': 'Files downloaded today',
  'monitor.remoteFiles':
    '{count, plural, one {# file currently in watch folder} other {# files currently in watch folder}}',
  'monitor.pausedUntil': 'Paused until {time}',
  'monitor.treeDepth':
    'Subfolders more than {levels, number} levels below the watch folder are not watched.',
  'monitor.treeFolders':
    'Only the first {count, number} subfolders are watched; files in the others are not downloaded.',
  'monitor.outage':
    '{seconds, plural, one {Cannot reach Corvella — trying again every second} other {Cannot reach Corvella — trying again every # seconds}}',
  'monitor.details': 'Details',
  'monitor.leftAlone':
    '{count, plural, one {# file that arrived while you were away was left alone.} other {# files that arrived while you were away were left alone.}}',
  'monitor.downloadThem': 'Download them now',
  'monitor.downloading': 'Downloading',
  'monitor.lastDownload': 'Last download:',
  'monitor.failedHeading': 'Failed downloads ({count, number})',
  'monitor.clear': 'Clear',
  'monitor.alertsHeading': 'Notification settings',
  'monitor.alertsLine':
    'Sound: {sound, select, on {On} other {Off}} · Alerts: {alerts, select, on {On} other {Off}}',
  'monitor.editSettings': 'Edit settings',
  'monitor.stop': 'Stop watching',

  'transfer.part': '{received} of {total}',
  'transfer.speed': '{amount}/s',
  'transfer.seconds': '{n, number} s left',
  'transfer.minutes': '{n, number} min left',
  'transfer.hours': '{h, number} h {m, number} min left',

  'size.bytes': '{n, plural, one {# byte} other {# bytes}}',
  'size.KB': '{n} KB',
  'size.MB': '{n} MB',
  'size.GB': '{n} GB',
  'size.TB': '{n} TB',

  'recent.heading': 'Recent downloads',
  'recent.openFolder': 'Open local folder',
  'recent.none': 'No files have arrived yet.',
  'recent.keptAs': 'Your own file of that name was kept as {name}',
  'recent.openLabel': 'Open {name}',
  'recent.open': 'Open',
  'recent.showLabel': 'Show {name} in folder',
  'recent.show': 'Show in folder',

  'failure.notFound': 'File not found',
  'failure.notFoundText':
    'The file is no longer in the watch folder. It may have been moved, renamed, or deleted before the download finished (for example sync moving it to Sent).',
  'failure.denied': 'Access denied',
  'failure.deniedText':
    'The app could not authorize the download. Sign out and sign back in, then try again.',
  'failure.timedOut': 'Download timed out',
  'failure.timedOutText':
    'The server took too long to respond. The app will usually retry automatically on the next check.',
  'failure.tooMany': 'Too many requests',
  'failure.tooManyText': 'The server asked the app to slow down. It will retry on the next check.',
  'failure.server': 'Server error',
  'failure.serverText':
    'The storage server hit an internal error while preparing the file. Try again shortly.',
  'failure.unavailable': 'Server temporarily unavailable',
  'failure.unavailableText':
    'The download proxy could not reach storage (Bad Gateway). This often happens if the file was moved or deleted while downloading, or if the server was briefly overloaded.',
  'failure.withStatus': 'Download failed ({code})',
  'failure.retryLater':
    'The file could not be downloaded. Leave it in the watch folder and the app will retry on the next check when possible.',
  'failure.notSaved': 'Could not save file',
  'failure.notSavedText':
    'The local download folder is missing or the path is invalid. Check that the destination folder still exists, then try again.',
  'failure.noFolder': 'No download folder',
  'failure.noFolderText': 'Choose a local folder in settings before watching.',
  'failure.notChecked': 'Could not check watch folder',
  'failure.failed': 'Download failed',
  'failure.nameRefused': 'File name not allowed',
  'failure.nameTaken': 'Duplicate file name',
  'storage.listFailed': 'Failed to list folder ({status})',
  'storage.createFailed': 'Failed to create folder ({status})',
  'storage.notAList': 'The folder listing is not a list',
  'failure.unsafeFolder': 'Unsafe folder name: {name} ({problem})',
  'failure.notInWatchFolder': 'Not in the watch folder: {path}',
  'failure.unknown': 'Unknown error',
  'failure.pollFailed': 'Poll failed',

  'refusal.notText':
    'Not downloaded: the listing gives this file a name that is not text ({name}).',
  'refusal.empty': 'Not downloaded: the listing gives this file an empty name.',
  'refusal.dots': 'Not downloaded: "{name}" is not a file name.',
  'refusal.separator':
    'Not downloaded: the name "{name}" contains "/" or "\\", which a file name cannot hold.',
  'refusal.notUnicode': 'Not downloaded: the name "{name}" is not valid Unicode text.',
  'refusal.control': 'Not downloaded: the name "{name}" contains a control character.',
  'refusal.direction':
    'Not downloaded: the name "{name}" contains a character that changes the direction of text, which can disguise the file\'s type.',
  'refusal.tooLong':
    'Not downloaded: the name "{name}" is {bytes} bytes long; a file name can have at most {max}.',
  'refusal.reserved':
    'Not downloaded: the name "{name}" has the form of the program\'s temporary files.',
  'refusal.taken':
    'Not downloaded: a file listed before it in the same folder has the same name, "{name}".',
  'refusal.rename': 'Rename the file in the watch folder to have it downloaded.',
  'refusal.renameBoth': 'Rename one of them in the watch folder to have both downloaded.',

  'announce.downloaded': 'Downloaded {name}',
  'announce.failed': 'Download failed: {name}',
  'announce.signedOut': 'Signed out',

  'notice.settingsUnreadable':
    'Your settings file could not be read, so the default settings are used. Choose your folders again.',
  'notice.keyringFailed':
    'Your sign-in could not be saved to the system keyring, so you will need to sign in again after a restart.',
  'notice.signedOut': 'Signed out — sign in again to keep downloading',
  'notice.closedTitle': 'Corvella keeps watching from the tray',
  'notice.closedBody': 'Open the window again from the tray icon.',
  'notice.downloaded': 'File downloaded',
  'notice.burstTitle': '{count, plural, one {# file downloaded} other {# files downloaded}}',
  'notice.keptAs': '{name}\nYour own file of that name was kept as {kept}',
  'notice.burstNames': '{names} and {more, number} more',
  'notice.burstFolder': 'in {folder}',
  'notice.burstKept':
    '{count, plural, one {One file of your own kept beside them} other {# files of your own kept beside them}}',
} as const;

export type MessageKey = keyof typeof en;
export type Catalogue = Readonly<Record<MessageKey, string>>;
