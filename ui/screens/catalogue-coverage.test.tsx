import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import {
  createTranslator,
  en,
  TranslatorProvider,
  type Catalogue,
  type MessageKey,
  type Translator,
} from '../i18n';
import * as session from '../session';
import type { Session, WatchSettings } from '../session';
import { FOLDER_NAME_TEXT, listFailedMessage, NOT_A_LIST_MESSAGE } from '../storage';
import {
  makeFailure,
  makeRefusal,
  POLL_FAILED,
  unsafeFolderMessage,
  WATCH_FOLDER_ROW,
} from '../watch';
import { googleExchangeMessage } from './login-logic';
import { LoginScreen } from './LoginScreen';
import { MonitorScreen } from './MonitorScreen';
import { SetupScreen } from './SetupScreen';

vi.mock('../session', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../session')>()),
  isMembershipConfigured: vi.fn(() => true),
  currentMemberToken: vi.fn(() => Promise.resolve(null)),
  sendLoginCode: vi.fn(() => Promise.resolve()),
  verifyLoginCode: vi.fn(() => Promise.resolve('member-token')),
}));

// Every message comes out between these marks; the user's own data carries a mark of its own.
const OPEN = '⟦';
const CLOSE = '⟧';
const DATA = '§';

const MARKED: Catalogue = Object.fromEntries(
  (Object.keys(en) as MessageKey[]).map((key) => [key, `${OPEN}${en[key]}${CLOSE}`]),
) as Catalogue;
const words = createTranslator('en', MARKED);
// Dates and times come from Intl in the locale's own words, so they count as translated.
const marked: Translator = {
  ...words,
  time: (at) => OPEN + words.time(at) + CLOSE,
  date: (at) => OPEN + words.date(at) + CLOSE,
  dateTime: (at) => OPEN + words.dateTime(at) + CLOSE,
};

const SESSION: Session = {
  accessToken: 'access',
  expiresAt: 4_000_000_000_000,
  authType: 'proxied',
  serverUrl: 'https://files.example.invalid',
  username: `me${DATA}`,
  memberId: 'mem_1',
  email: `me${DATA}@example.com`,
  memberstackToken: 'member-token',
};

const SETTINGS: WatchSettings = {
  watchFolder: `/Storage/Inbox${DATA}`,
  localFolder: `/home/me/Downloads${DATA}`,
  playSound: true,
  showAlerts: false,
  watching: true,
};

// Digits, separators and punctuation say nothing that needs words.
const WORDLESS = /^[\p{N}\p{P}\p{S}\s]*$/u;

function isMarked(text: string): boolean {
  if (text.includes(OPEN) || text.includes(CLOSE)) return true;
  // The user's data may stand alone or beside numbers, never beside words of the page.
  const words = text
    .split(/\s+/)
    .filter((word) => !word.includes(DATA) && !word.startsWith('/'))
    .join(' ');
  return WORDLESS.test(words);
}

// A link or a code word inside a message is a text node of its own; its message is around it.
function insideMessage(node: Node): boolean {
  for (let element = node.parentElement, level = 0; element !== null && level < 3; level += 1) {
    const text = element.textContent.trim();
    if (text.startsWith(OPEN) && text.endsWith(CLOSE)) return true;
    element = element.parentElement;
  }
  return false;
}

const SHOWN_ATTRIBUTES = ['aria-label', 'aria-valuetext', 'title', 'placeholder', 'alt'];

/** Every text a user can see or hear in the container that did not come from the catalogue. */
function unmarkedTexts(container: HTMLElement): string[] {
  const found: string[] = [];
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.textContent?.trim() ?? '';
    if (!isMarked(text) && !insideMessage(node)) found.push(text);
  }
  for (const element of container.querySelectorAll('*')) {
    for (const name of SHOWN_ATTRIBUTES) {
      const value = element.getAttribute(name);
      if (value !== null && !isMarked(value)) found.push(`${name}="${value}"`);
    }
  }
  return found;
}

function renderMarked(ui: ReactElement) {
  return render(<TranslatorProvider translator={marked}>{ui}</TranslatorProvider>);
}

const noServices = {
  exchangeSession: vi.fn(),
  loadSession: vi.fn(() => Promise.resolve(null)),
  openExternalUrl: vi.fn(),
};

describe('every text the screens show comes from the catalogue', () => {
  it.each([
    ['no error', null],
    ['its own error', 'Enter your email address.'],
    ['the missing account', session.NO_ACCOUNT_MESSAGE],
    ['the service not live yet', session.notLiveMessage()],
    ['an answer that is not the service', session.unexpectedResponseMessage(502)],
    ['a build without a usable address', session.invalidApiUrlMessage('ftp://example.invalid')],
    ['an unfinished Google answer', session.MISSING_MEMBER_OR_TOKEN_MESSAGE],
    ['no token from the membership service', session.NO_SESSION_TOKEN_MESSAGE],
    ['a refused exchange after Google', googleExchangeMessage(session.NOT_PROVISIONED_MESSAGE)],
  ])('the login screen with %s', (_case, initialError) => {
    const { container } = renderMarked(
      <LoginScreen onSuccess={vi.fn()} initialError={initialError} services={noServices} />,
    );
    expect(unmarkedTexts(container)).toEqual([]);
  });

  it('the login screen waiting for the code, then signing in', async () => {
    const { container } = renderMarked(
      <LoginScreen
        onSuccess={vi.fn()}
        initialError={null}
        services={{ ...noServices, exchangeSession: () => new Promise<Session>(() => undefined) }}
      />,
    );
    fireEvent.input(container.querySelector('#email')!, { target: { value: 'me@example.com' } });
    fireEvent.submit(container.querySelector('form')!);
    const code = await screen.findByLabelText(`${OPEN}${en['login.code']}${CLOSE}`);
    expect(unmarkedTexts(container)).toEqual([]);

    fireEvent.input(code, { target: { value: '123456' } });
    fireEvent.submit(container.querySelector('form')!);
    await waitFor(() => expect(container.querySelector('#code')).toBeNull());
    expect(container.textContent).toContain(en['login.signingIn']);
    expect(unmarkedTexts(container)).toEqual([]);
  });

  it('the login screen of a build without the membership key', () => {
    vi.mocked(session.isMembershipConfigured).mockReturnValue(false);
    const { container } = renderMarked(
      <LoginScreen onSuccess={vi.fn()} initialError={null} services={noServices} />,
    );
    expect(unmarkedTexts(container)).toEqual([]);
  });

  it('the setup screen with its folder tree', async () => {
    const listFolder = vi.fn((_session: Session, path: string) =>
      Promise.resolve(
        path === '/Storage'
          ? [{ name: `Inbox${DATA}`, path: `/Storage/Inbox${DATA}`, size: -1 }]
          : [],
      ),
    );
    const { container } = renderMarked(
      <SetupScreen
        session={SESSION}
        settings={{ ...SETTINGS, localFolder: '' }}
        onSave={vi.fn()}
        onStart={vi.fn()}
        services={{
          listFolder,
          createFolder: vi.fn(),
          chooseFolder: vi.fn(),
          startAtLogin: { read: () => Promise.resolve(true), set: vi.fn() },
        }}
      />,
    );
    // By its text: a role query walks the whole tree at every try and is slow on a busy machine.
    await screen.findByText(`Inbox${DATA}`);
    expect(unmarkedTexts(container)).toEqual([]);
  });

  it('the setup screen when the storage cannot be listed', async () => {
    const { container } = renderMarked(
      <SetupScreen
        session={SESSION}
        settings={SETTINGS}
        onSave={vi.fn()}
        onStart={vi.fn()}
        services={{
          listFolder: () => Promise.reject(new Error(listFailedMessage(500))),
          createFolder: vi.fn(),
          chooseFolder: vi.fn(),
        }}
      />,
    );
    await screen.findByText(/Failed to list folder/);
    expect(unmarkedTexts(container)).toEqual([]);
  });

  it.each([
    ['the backend failing', listFailedMessage(502)],
    ['the network gone', session.WAITING_FOR_NETWORK_MESSAGE],
    // The core's own words are its data, not the page's.
    ['the core’s words', `core-words${DATA}`],
  ])('the monitor with everything it can show, out of reach through %s', (_case, outage) => {
    const now = Date.now();
    const { container } = renderMarked(
      <MonitorScreen
        settings={SETTINGS}
        sessionCount={2}
        remoteFileCount={3}
        lastDownload={{ name: `a${DATA}.pdf`, path: `/Storage/Inbox${DATA}/a.pdf`, at: now }}
        failures={[
          makeFailure(`b${DATA}.pdf`, `/Storage/x${DATA}/b.pdf`, 'Download failed (404 Not Found)'),
          makeFailure(`c${DATA}.pdf`, '', 'Local destination folder is not set'),
          makeRefusal('taken', `d${DATA}.pdf`, `/Storage/d${DATA}.pdf`),
          makeFailure(WATCH_FOLDER_ROW, SETTINGS.watchFolder, listFailedMessage(403)),
          makeFailure(`g${DATA}`, `/Storage/Inbox${DATA}/g${DATA}`, NOT_A_LIST_MESSAGE),
          makeFailure(
            `h${DATA}`,
            `/Storage/Inbox${DATA}/h${DATA}`,
            unsafeFolderMessage(`h${DATA}`, FOLDER_NAME_TEXT.control),
          ),
          makeFailure(`i${DATA}.pdf`, `/Storage/i${DATA}.pdf`, ''),
          makeFailure(`j${DATA}.pdf`, `/Storage/j${DATA}.pdf`, POLL_FAILED),
        ]}
        transfers={[
          {
            path: `/Storage/e${DATA}.bin`,
            name: `e${DATA}.bin`,
            localPath: '',
            received: 12e6,
            total: 45e6,
            bytesPerSecond: 8e6,
            at: now,
          },
        ]}
        outage={outage}
        treeLimit="depth"
        leftAlone={2}
        onDownloadLeftAlone={vi.fn()}
        onClearFailures={vi.fn()}
        onStop={vi.fn()}
        onEditSettings={vi.fn()}
        todayCount={1}
        pausedUntil={now + 3_600_000}
        recent={{
          items: [
            {
              name: `f${DATA}.pdf`,
              path: `/Storage/f${DATA}.pdf`,
              localPath: `/home/me/f${DATA}.pdf`,
              localCopyPath: `/home/me/f${DATA} (1).pdf`,
              size: 1500,
              at: now,
            },
          ],
          onOpen: vi.fn(),
          onShow: vi.fn(),
          onOpenFolder: vi.fn(),
        }}
      />,
    );
    expect(unmarkedTexts(container)).toEqual([]);
  });
});
