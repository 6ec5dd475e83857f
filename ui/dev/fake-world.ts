// A small scripted world for working on the page in an ordinary browser: a fake core that holds a
// stored session and watch settings, a backend and storage server that answer from memory, a
// heartbeat, and an upload now and then that the page then downloads. Only the dev server serves
// it (`npm run dev:fake`, page /dev/); the program never loads it.

import {
  FakeCore,
  jsonReply,
  type FakeAnswer,
  type FakeHttpReply,
  type RecordedCall,
} from '../platform/fake';
import {
  buildConfig,
  CoreError,
  type CommandName,
  type CoreFailure,
  type HttpRequestArgs,
} from '../platform';
import { SESSION_ENDPOINT_PATH } from '../session/exchange';
import { STORE_FILE, type Session, type WatchSettings } from '../session';
import { storageProxyBase } from '../storage/client';
import { STORAGE_ROOT } from '../storage/paths';

export const WORLD_SCREENS = ['monitor', 'setup', 'login'] as const;
/** Where the stored state leads the page at start: watching, signed in but not watching, or signed out. */
export type WorldScreen = (typeof WORLD_SCREENS)[number];

/** The screen asked for by `?screen=` in the page address; the monitor otherwise. */
export function worldScreenFrom(search: string): WorldScreen {
  const asked = new URLSearchParams(search).get('screen');
  return WORLD_SCREENS.find((screen) => screen === asked) ?? 'monitor';
}

export interface FakeWorldOptions {
  screen?: WorldScreen;
  /** How often a new file turns up in the watched folder; 0 for never. */
  uploadEveryMs?: number;
  log?: (line: string) => void;
}

export const WATCH_FOLDER = `${STORAGE_ROOT}/Inbox`;
export const LOCAL_FOLDER = '/home/you/Downloads/Corvella';
const SERVER_URL = 'https://files.example.invalid';
const HOUR_MS = 3_600_000;
const PROGRESS_STEP_MS = 250;
const PROGRESS_STEPS = 6;
const FOLDER_MODE = 0x800001ed;
const FILE_MODE = 0o644;

interface RemoteItem {
  size: number;
  folder: boolean;
  modified: number;
}

// The storage as the watched account first sees it: a few folders to choose from, a few files
// already there (the page takes those as seen and downloads only what comes after).
const STARTING_TREE: Record<string, Record<string, number | 'folder'>> = {
  [STORAGE_ROOT]: { Inbox: 'folder', Projects: 'folder', Photos: 'folder', 'welcome.pdf': 48_213 },
  [`${STORAGE_ROOT}/Inbox`]: { 'invoice-0412.pdf': 182_044, 'scan-0001.jpg': 2_411_520 },
  [`${STORAGE_ROOT}/Projects`]: { Harbour: 'folder', 'plan.docx': 96_310 },
  [`${STORAGE_ROOT}/Projects/Harbour`]: { 'site-survey.pdf': 5_242_880 },
  [`${STORAGE_ROOT}/Photos`]: { 'IMG_2231.jpg': 3_145_728, 'IMG_2232.jpg': 3_276_800 },
};

const UPLOAD_NAMES = ['scan', 'invoice', 'contract', 'photo', 'notes'];
const UPLOAD_EXTENSIONS = ['.pdf', '.pdf', '.pdf', '.jpg', '.txt'];

export class FakeWorld {
  readonly core = new FakeCore();
  /** Local paths of finished downloads, in order. */
  readonly downloaded: string[] = [];
  /** Titles of the notifications shown, in order. */
  readonly notifications: string[] = [];
  sounds = 0;

  readonly #tree = new Map<string, Map<string, RemoteItem>>();
  readonly #log: (line: string) => void;
  readonly #running = new Map<string, () => void>();
  #heartbeat: ReturnType<typeof setInterval> | undefined;
  #uploads: ReturnType<typeof setInterval> | undefined;
  #uploaded = 0;
  #exchanges = 0;
  #failNext: CoreFailure | null = null;

  constructor(options: FakeWorldOptions = {}) {
    const screen = options.screen ?? 'monitor';
    this.#log = options.log ?? ((line) => console.info(`[fake core] ${line}`));
    for (const [folder, items] of Object.entries(STARTING_TREE)) {
      for (const [name, size] of Object.entries(items)) {
        this.#put(folder, name, size === 'folder' ? { folder: true, size: 0 } : { size });
      }
    }
    this.#answerServices(screen);
    this.#answerCommands();
    this.#answerBackend();
    const every = options.uploadEveryMs ?? 15_000;
    if (every > 0) this.#uploads = setInterval(() => this.uploadNext(), every);
  }

  install(): this {
    this.core.install();
    return this;
  }

  /** Stops the world's timers and removes its core from the page. */
  stop(): void {
    clearInterval(this.#heartbeat);
    clearInterval(this.#uploads);
    for (const cancel of this.#running.values()) cancel();
    this.core.uninstall();
  }

  /** A file appears in the watched folder, as if someone had just uploaded it. */
  upload(name: string, size: number, folder: string = WATCH_FOLDER): void {
    this.#put(folder, name, { size });
    this.#log(`uploaded ${folder}/${name} (${size} bytes)`);
  }

  /** The next of the world's own uploads; returns its name. */
  uploadNext(): string {
    const turn = this.#uploaded % UPLOAD_NAMES.length;
    this.#uploaded += 1;
    const name = `${UPLOAD_NAMES[turn]}-${String(this.#uploaded).padStart(4, '0')}${UPLOAD_EXTENSIONS[turn]}`;
    this.upload(name, 40_000 + ((this.#uploaded * 7_919) % 900) * 1_000);
    return name;
  }

  /** The next download fails with this text and kind (a local file system's, unless told). */
  failNextDownload(message: string, code: CoreFailure['code'] = 'disk', status?: number): void {
    this.#failNext = { message, code, ...(status === undefined ? {} : { status }) };
  }

  /** Every core call so far, for a look from the browser's console. */
  get calls(): readonly RecordedCall[] {
    return this.core.calls;
  }

  #put(folder: string, name: string, item: { size: number; folder?: boolean }): void {
    let items = this.#tree.get(folder);
    if (items === undefined) {
      items = new Map();
      this.#tree.set(folder, items);
    }
    items.set(name, { size: item.size, folder: item.folder ?? false, modified: Date.now() });
    if (item.folder === true && !this.#tree.has(`${folder}/${name}`)) {
      this.#tree.set(`${folder}/${name}`, new Map());
    }
  }

  #answerServices(screen: WorldScreen): void {
    const store = this.core.useStore();
    const credentials = this.core.useCredentials();
    this.core.useWindow();
    if (screen !== 'login') {
      credentials.secret = JSON.stringify(this.#session('dev-access-stored'));
      const settings: WatchSettings = {
        watchFolder: WATCH_FOLDER,
        localFolder: LOCAL_FOLDER,
        playSound: true,
        showAlerts: true,
        watching: screen === 'monitor',
      };
      store.seed(STORE_FILE, { appSettings: settings });
    }
    const dialogs = this.core.useDialogs();
    this.core.answer('dialog.open', () => dialogs.choices.shift() ?? LOCAL_FOLDER);
    this.core.answer('dialog.message', ({ message }) => {
      this.#log(`dialog: ${message}`);
      return null;
    });
    const notifications = this.core.useNotifications();
    notifications.permission = 'granted';
    this.core.answer('notification.notify', ({ title, body }) => {
      this.notifications.push(title);
      this.#log(`notification: ${title}${body === undefined ? '' : ` — ${body}`}`);
      return null;
    });
  }

  #answerCommands(): void {
    const logged = (line: string): null => {
      this.#log(line);
      return null;
    };
    let startsAtLogin = false;
    // Every command of the contract has a row here, so a new one fails the type check until the
    // world answers it too.
    const commands: { [K in Exclude<CommandName, `${string}.${string}`>]: FakeAnswer<K> } = {
      download_remote_file: (args) => this.#download(args.localPath, args.expectedSize ?? 0),
      cancel_download: ({ localPath }) => {
        const cancel = this.#running.get(localPath);
        cancel?.();
        return cancel !== undefined;
      },
      ensure_directory: ({ path }) => logged(`ensure_directory ${path}`),
      write_downloaded_file: ({ path }) => logged(`write_downloaded_file ${path}`),
      play_notification_sound: () => {
        this.sounds += 1;
        return logged('sound played');
      },
      open_external_url: ({ url }) => logged(`open_external_url ${url}`),
      open_local_path: ({ path }) => logged(`open_local_path ${path}`),
      show_in_folder: ({ path }) => logged(`show_in_folder ${path}`),
      open_oauth_popup: { error: 'The fake world has no sign-in window' },
      focus_oauth_popup: { value: null },
      hide_oauth_popup: { value: null },
      start_watch_heartbeat: ({ intervalMs }) => {
        clearInterval(this.#heartbeat);
        const every = intervalMs ?? 5_000;
        this.#heartbeat = setInterval(() => this.core.fire('watch-heartbeat', null), every);
        return logged(`heartbeat every ${every} ms`);
      },
      stop_watch_heartbeat: () => {
        clearInterval(this.#heartbeat);
        this.#heartbeat = undefined;
        return null;
      },
      update_tray_menu: (status) => logged(`tray ${JSON.stringify(status)}`),
      start_at_login: ({ enabled }) => {
        if (enabled !== undefined && enabled !== null) startsAtLogin = enabled;
        return startsAtLogin;
      },
      get_close_behavior: { value: 'hide' },
    };
    for (const [name, answer] of Object.entries(commands)) {
      this.core.answer(name as CommandName, answer as FakeAnswer<CommandName>);
    }
    this.core
      .answer('app.getVersion', { value: buildConfig.version })
      .answer('app.getName', { value: buildConfig.productName })
      .answer('app.getIdentifier', { value: buildConfig.identifier });
  }

  #download(localPath: string, expectedSize: number): Promise<null> {
    const failure = this.#failNext;
    this.#failNext = null;
    const total = expectedSize > 0 ? expectedSize : 1;
    return new Promise((resolve, reject) => {
      let step = 0;
      const timer = setInterval(() => {
        step += 1;
        if (step < PROGRESS_STEPS) {
          const received = Math.floor((total * step) / PROGRESS_STEPS);
          this.core.fire('download-progress', { localPath, received, total });
          return;
        }
        finish();
        if (failure !== null) {
          this.#log(`download of ${localPath} failed: ${failure.message}`);
          reject(new CoreError(failure));
          return;
        }
        this.downloaded.push(localPath);
        this.#log(`downloaded ${localPath} (${total} bytes)`);
        resolve(null);
      }, PROGRESS_STEP_MS);
      const finish = () => {
        clearInterval(timer);
        this.#running.delete(localPath);
      };
      this.#running.set(localPath, () => {
        finish();
        reject(new CoreError({ message: 'Download cancelled', code: 'cancelled' }));
      });
    });
  }

  #session(accessToken: string): Session {
    return {
      accessToken,
      expiresAt: Date.now() + HOUR_MS,
      authType: 'proxied',
      serverUrl: SERVER_URL,
      username: 'you',
      memberId: 'mem_dev',
      email: 'you@example.com',
      memberstackToken: 'dev-member-token',
    };
  }

  #answerBackend(): void {
    const base = buildConfig.backendBase.replace(/\/$/, '');
    const proxy = storageProxyBase();
    this.core
      .useHttp()
      .on(`POST ${base}${SESSION_ENDPOINT_PATH}`, () => {
        this.#exchanges += 1;
        const fresh = this.#session(`dev-access-${this.#exchanges}`);
        return jsonReply(200, {
          status: 'ok',
          sftpgo: {
            accessToken: fresh.accessToken,
            expiresAt: fresh.expiresAt,
            serverUrl: fresh.serverUrl,
            username: fresh.username,
          },
          member: { id: fresh.memberId, email: fresh.email },
        });
      })
      .on(`GET ${proxy}/dirs?`, (request) => this.#list(request))
      .on(`POST ${proxy}/dirs?`, (request) => this.#makeFolder(request));
  }

  #list(request: HttpRequestArgs): FakeHttpReply {
    const folder = new URL(request.url).searchParams.get('path') ?? STORAGE_ROOT;
    const items = this.#tree.get(folder);
    if (items === undefined) return jsonReply(404, { message: `"${folder}" does not exist` });
    return jsonReply(
      200,
      [...items].map(([name, item]) => ({
        name,
        size: item.size,
        mode: item.folder ? FOLDER_MODE : FILE_MODE,
        last_modified: new Date(item.modified).toISOString(),
      })),
    );
  }

  #makeFolder(request: HttpRequestArgs): FakeHttpReply {
    const path = new URL(request.url).searchParams.get('path') ?? '';
    let parent = '';
    for (const name of path.split('/').filter((part) => part !== '')) {
      const here = `${parent}/${name}`;
      if (parent !== '' && !this.#tree.has(here))
        this.#put(parent, name, { size: 0, folder: true });
      parent = here;
    }
    this.#log(`made folder ${path}`);
    return { status: 201 };
  }
}
