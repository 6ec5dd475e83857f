import type { Catalogue } from './en';

export const es: Catalogue = {
  'app.title': 'Auto-Downloader',
  'app.logo': 'Corvella',
  'app.loading': 'Cargando…',
  'app.signedInAs': 'Sesión iniciada como',
  'app.signOut': 'Cerrar sesión',
  'app.waitingForNetwork': 'Esperando a la red…',
  'app.sessionLost': 'Se perdió la conexión; vuelve a iniciar sesión',

  'login.unavailableHeading': 'Inicio de sesión no disponible',
  'login.unavailable':
    'Memberstack no está configurado en esta compilación. Define <code>CORVELLA_MEMBERSTACK_PUBLIC_KEY</code> en <code>CMakePresets.json</code> y vuelve a compilar.',
  'login.signingIn': 'Iniciando sesión…',
  'login.heading': 'Iniciar sesión',
  'login.sameAccount': 'Usa la misma cuenta de Corvella que en el sitio web.',
  'login.noAccount':
    'No se encontró ninguna cuenta. Conecta primero Google en <link>tu perfil</link>.',
  'login.email': 'Correo electrónico',
  'login.emailPlaceholder': 'tu@ejemplo.com',
  'login.sending': 'Enviando…',
  'login.sendCode': 'Enviar código de acceso',
  'login.code': 'Código de acceso',
  'login.codePlaceholder': 'Código de 6 dígitos',
  'login.back': 'Atrás',
  'login.verifying': 'Verificando…',
  'login.continue': 'Continuar',
  'login.or': 'o',
  'login.google': 'Continuar con Google',
  'login.enterEmail': 'Introduce tu dirección de correo electrónico.',
  'login.enterCode': 'Introduce el código que recibiste por correo.',
  'login.codeSent': 'Te hemos enviado un código de acceso por correo. Introdúcelo abajo.',
  'login.openingWindow': 'Abriendo la ventana de inicio de sesión…',
  'login.sendFailed': 'No se pudo enviar el código de acceso',
  'login.verifyFailed': 'Código no válido o caducado',
  'login.googleFailed': 'No se pudo iniciar sesión con Google',
  'login.signInFailed': 'No se pudo iniciar sesión',
  'login.googleTimedOut': 'Se agotó el tiempo para iniciar sesión con Google. Inténtalo de nuevo.',
  'login.openFailed': 'No se pudo abrir la ventana de inicio de sesión',
  'login.googleNotOpened':
    'No se pudo abrir el inicio de sesión con Google. Usa el código de acceso por correo o reinicia la aplicación después de actualizarla.',
  'login.googleIncomplete':
    'El inicio de sesión con Google no se completó. Cierra la ventana de inicio de sesión e inténtalo de nuevo.',
  'login.notProvisioned':
    'No se pudo iniciar sesión. Comprueba que tu cuenta de Corvella esté completamente configurada.',
  'login.googleExchange':
    '{message} Puede que en la ventana de inicio de sesión tengas abierta otra cuenta de Corvella. Prueba a iniciar sesión por correo o cierra la sesión en {domain} y vuelve a usar Google.',
  'login.notConfigured': 'Memberstack no está configurado',
  'login.noSessionToken': 'El inicio de sesión de Memberstack no devolvió ningún token de sesión',
  'login.invalidOAuth':
    'Respuesta de OAuth no válida. Completa el inicio de sesión con Google en la ventana de inicio de sesión y vuelve a intentarlo.',
  'login.oauthMissing': 'Falta el miembro o el token en la respuesta de OAuth',
  'login.notLive':
    'El inicio de sesión de Auto-Downloader aún no está activo en {domain}. En Webflow Cloud, despliega la rama que incluye {path}. Desarrolladores del sitio: para probar con una copia del sitio que se ejecute localmente, compila la aplicación con CORVELLA_BACKEND_BASE apuntando a esa copia.',
  'login.unexpectedResponse':
    'El servidor de inicio de sesión devolvió una respuesta inesperada ({status}). Inténtalo de nuevo más tarde.',
  'login.invalidApiUrl':
    'URL de API no válida. El ajuste de compilación CORVELLA_BACKEND_BASE debe contener la dirección del sitio web y empezar por «https://» (se recibió «{url}»).',

  'offline.title': 'No se pudo cargar el inicio de sesión',
  'offline.heading': 'No se puede conectar con el servicio de inicio de sesión',
  'offline.advice': 'Comprueba tu conexión a Internet y vuelve a intentarlo.',
  'offline.retry': 'Reintentar',
  'offline.close': 'Cerrar',

  'setup.watchFolder': 'Carpeta vigilada',
  'setup.chooseInStorage': 'Elige una carpeta de tu almacenamiento de Corvella.',
  'setup.selected': 'Seleccionada:',
  'setup.newSubfolder': 'Nombre de la nueva subcarpeta',
  'setup.create': 'Crear en la carpeta seleccionada',
  'setup.autoDownload':
    'Los archivos nuevos de la carpeta seleccionada se descargarán automáticamente.',
  'setup.localFolder': 'Carpeta local de destino',
  'setup.noFolder': 'Ninguna carpeta seleccionada',
  'setup.chooseFolder': 'Elegir carpeta',
  'setup.chooserTitle': 'Elegir la carpeta local de destino',
  'setup.catchUp': 'Descargar también los archivos que llegaron mientras no estaba',
  'setup.includeSubfolders': 'Incluir subcarpetas',
  'setup.general': 'General',
  'setup.startAtLogin': 'Iniciar al entrar en la sesión',
  'setup.notifications': 'Notificaciones',
  'setup.playSound': 'Reproducir un sonido al descargar un archivo',
  'setup.showAlerts': 'Mostrar un aviso al descargar un archivo',
  'setup.saved': 'Guardado',
  'setup.save': 'Guardar ajustes',
  'setup.starting': 'Iniciando…',
  'setup.start': 'Empezar a vigilar',
  'setup.startAtLoginFailed': 'No se puede cambiar el inicio al entrar en la sesión.',
  'setup.noWatchFolder': 'Elige una carpeta para vigilar dentro de «Almacenamiento»',
  'setup.noLocalFolder': 'Elige una carpeta local de destino',
  'setup.saveFailed': 'No se pudieron guardar los ajustes',
  'setup.startFailed': 'No se pudo empezar a vigilar',
  'setup.loadFailed': 'No se pudo cargar la carpeta',
  'setup.createFailed': 'No se pudo crear la carpeta',

  'tree.label': 'Carpetas del almacenamiento',
  'tree.root': 'Almacenamiento',
  'tree.collapse': 'Contraer carpeta',
  'tree.expand': 'Expandir carpeta',
  'tree.empty': 'Sin subcarpetas',

  'folderName.notText': 'El nombre de una carpeta debe ser texto.',
  'folderName.empty': 'Introduce un nombre para la nueva carpeta.',
  'folderName.dots': 'Una carpeta no puede llamarse «.» ni «..».',
  'folderName.separator': 'El nombre de una carpeta no puede contener «/» ni «\\».',
  'folderName.notUnicode': 'El nombre de una carpeta debe ser texto Unicode válido.',
  'folderName.control': 'El nombre de una carpeta no puede contener caracteres de control.',
  'folderName.direction':
    'El nombre de una carpeta no puede contener caracteres que cambien la dirección del texto.',
  'folderName.tooLong': 'El nombre de una carpeta puede tener como máximo 255 bytes.',
  'folderName.reserved': 'Este nombre está reservado para los archivos temporales del programa.',

  'monitor.watching': 'Vigilando',
  'monitor.watchFolder': 'Carpeta vigilada:',
  'monitor.localFolder': 'Carpeta local:',
  'monitor.countSession': 'Archivos descargados en esta sesión',
  'monitor.countToday': 'Archivos descargados hoy',
  'monitor.remoteFiles':
    '{count, plural, one {# archivo en la carpeta vigilada} many {# de archivos en la carpeta vigilada} other {# archivos en la carpeta vigilada}}',
  'monitor.pausedUntil': 'En pausa hasta las {time}',
  'monitor.treeDepth':
    'Las subcarpetas situadas más de {levels, number} niveles por debajo de la carpeta vigilada no se vigilan.',
  'monitor.treeFolders':
    'Solo se vigilan las primeras {count, number} subcarpetas; los archivos de las demás no se descargan.',
  'monitor.outage':
    '{seconds, plural, one {No se puede conectar con Corvella: se reintentará cada segundo} many {No se puede conectar con Corvella: se reintentará cada # de segundos} other {No se puede conectar con Corvella: se reintentará cada # segundos}}',
  'monitor.details': 'Detalles',
  'monitor.leftAlone':
    '{count, plural, one {No se descargó # archivo que llegó mientras no estabas.} many {No se descargaron # de archivos que llegaron mientras no estabas.} other {No se descargaron # archivos que llegaron mientras no estabas.}}',
  'monitor.downloadThem': 'Descargarlos ahora',
  'monitor.downloading': 'Descargando',
  'monitor.lastDownload': 'Última descarga:',
  'monitor.failedHeading': 'Descargas fallidas ({count, number})',
  'monitor.clear': 'Borrar',
  'monitor.alertsHeading': 'Ajustes de notificaciones',
  'monitor.alertsLine':
    'Sonido: {sound, select, on {activado} other {desactivado}} · Avisos: {alerts, select, on {activados} other {desactivados}}',
  'monitor.editSettings': 'Editar ajustes',
  'monitor.stop': 'Dejar de vigilar',

  'transfer.part': '{received} de {total}',
  'transfer.speed': '{amount}/s',
  'transfer.seconds': 'quedan {n, number} s',
  'transfer.minutes': 'quedan {n, number} min',
  'transfer.hours': 'quedan {h, number} h {m, number} min',

  'size.bytes': '{n, plural, one {# byte} many {# de bytes} other {# bytes}}',
  'size.KB': '{n} KB',
  'size.MB': '{n} MB',
  'size.GB': '{n} GB',
  'size.TB': '{n} TB',

  'recent.heading': 'Descargas recientes',
  'recent.openFolder': 'Abrir carpeta local',
  'recent.none': 'Todavía no ha llegado ningún archivo.',
  'recent.keptAs': 'Tu propio archivo con ese nombre se conservó como {name}',
  'recent.openLabel': 'Abrir {name}',
  'recent.open': 'Abrir',
  'recent.showLabel': 'Mostrar {name} en la carpeta',
  'recent.show': 'Mostrar en la carpeta',

  'failure.notFound': 'Archivo no encontrado',
  'failure.notFoundText':
    'El archivo ya no está en la carpeta vigilada. Puede que se haya movido, renombrado o eliminado antes de terminar la descarga (por ejemplo, si la sincronización lo movió a Enviados).',
  'failure.denied': 'Acceso denegado',
  'failure.deniedText':
    'La aplicación no pudo autorizar la descarga. Cierra la sesión, vuelve a iniciarla e inténtalo de nuevo.',
  'failure.timedOut': 'Se agotó el tiempo de descarga',
  'failure.timedOutText':
    'El servidor tardó demasiado en responder. Normalmente la aplicación lo reintentará automáticamente en la siguiente comprobación.',
  'failure.tooMany': 'Demasiadas solicitudes',
  'failure.tooManyText':
    'El servidor pidió a la aplicación que fuera más despacio. Lo reintentará en la siguiente comprobación.',
  'failure.server': 'Error del servidor',
  'failure.serverText':
    'El servidor de almacenamiento tuvo un error interno al preparar el archivo. Inténtalo de nuevo en unos momentos.',
  'failure.unavailable': 'Servidor no disponible temporalmente',
  'failure.unavailableText':
    'El proxy de descarga no pudo conectar con el almacenamiento (Bad Gateway). Suele ocurrir si el archivo se movió o se eliminó durante la descarga, o si el servidor estuvo sobrecargado un momento.',
  'failure.withStatus': 'Error en la descarga ({code})',
  'failure.retryLater':
    'No se pudo descargar el archivo. Déjalo en la carpeta vigilada y la aplicación lo reintentará en la siguiente comprobación, cuando sea posible.',
  'failure.notSaved': 'No se pudo guardar el archivo',
  'failure.notSavedText':
    'La carpeta local de descarga no existe o la ruta no es válida. Comprueba que la carpeta de destino sigue existiendo e inténtalo de nuevo.',
  'failure.noFolder': 'No hay carpeta de descarga',
  'failure.noFolderText': 'Elige una carpeta local en los ajustes antes de empezar a vigilar.',
  'failure.notChecked': 'No se pudo comprobar la carpeta vigilada',
  'failure.failed': 'Error en la descarga',
  'failure.nameRefused': 'Nombre de archivo no permitido',
  'failure.nameTaken': 'Nombre de archivo duplicado',
  'storage.listFailed': 'No se pudo listar la carpeta ({status})',
  'storage.createFailed': 'No se pudo crear la carpeta ({status})',
  'storage.notAList': 'La respuesta al listar la carpeta no es una lista',
  'failure.unsafeFolder': 'Nombre de carpeta no seguro: {name} ({problem})',
  'failure.notInWatchFolder': 'Fuera de la carpeta vigilada: {path}',
  'failure.unknown': 'Error desconocido',
  'failure.pollFailed': 'Error al comprobar la carpeta',

  'refusal.notText':
    'No descargado: la lista da a este archivo un nombre que no es texto ({name}).',
  'refusal.empty': 'No descargado: la lista da a este archivo un nombre vacío.',
  'refusal.dots': 'No descargado: «{name}» no es un nombre de archivo.',
  'refusal.separator':
    'No descargado: el nombre «{name}» contiene «/» o «\\», que un nombre de archivo no puede contener.',
  'refusal.notUnicode': 'No descargado: el nombre «{name}» no es texto Unicode válido.',
  'refusal.control': 'No descargado: el nombre «{name}» contiene un carácter de control.',
  'refusal.direction':
    'No descargado: el nombre «{name}» contiene un carácter que cambia la dirección del texto, lo que puede ocultar el tipo del archivo.',
  'refusal.tooLong':
    'No descargado: el nombre «{name}» ocupa {bytes} bytes; un nombre de archivo puede tener como máximo {max}.',
  'refusal.reserved':
    'No descargado: el nombre «{name}» tiene la forma de los archivos temporales del programa.',
  'refusal.taken':
    'No descargado: un archivo que aparece antes en la misma carpeta tiene el mismo nombre, «{name}».',
  'refusal.rename': 'Cambia el nombre del archivo en la carpeta vigilada para que se descargue.',
  'refusal.renameBoth':
    'Cambia el nombre de uno de ellos en la carpeta vigilada para que se descarguen los dos.',

  'announce.downloaded': 'Descargado: {name}',
  'announce.failed': 'Error al descargar: {name}',
  'announce.signedOut': 'Sesión cerrada',

  'notice.settingsUnreadable':
    'No se pudo leer tu archivo de ajustes, así que se usan los ajustes predeterminados. Vuelve a elegir tus carpetas.',
  'notice.keyringFailed':
    'No se pudo guardar tu sesión en el llavero del sistema, así que tendrás que volver a iniciar sesión después de reiniciar.',
  'notice.signedOut': 'Sesión cerrada: vuelve a iniciar sesión para seguir descargando',
  'notice.closedTitle': 'Corvella sigue vigilando desde la bandeja del sistema',
  'notice.closedBody': 'Vuelve a abrir la ventana desde el icono de la bandeja.',
  'notice.downloaded': 'Archivo descargado',
  'notice.burstTitle':
    '{count, plural, one {# archivo descargado} many {# de archivos descargados} other {# archivos descargados}}',
  'notice.keptAs': '{name}\nTu propio archivo con ese nombre se conservó como {kept}',
  'notice.burstNames': '{names} y {more, number} más',
  'notice.burstFolder': 'en {folder}',
  'notice.burstKept':
    '{count, plural, one {Se conservó uno de tus propios archivos junto a ellos} many {Se conservaron # de tus propios archivos junto a ellos} other {Se conservaron # de tus propios archivos junto a ellos}}',
};
