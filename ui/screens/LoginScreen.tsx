import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type FormEvent,
  type MouseEvent,
} from 'react';
import { isCorePresent } from '../platform';
import {
  currentMemberToken,
  isMembershipConfigured,
  CANCELLED_MESSAGE,
  markOAuthSessionComplete,
  NO_ACCOUNT_MESSAGE,
  OAUTH_POPUP_ERROR_EVENT,
  sendLoginCode,
  signInWithGoogle,
  verifyLoginCode,
  type Session,
} from '../session';
import { richText, useTranslator } from '../i18n';
import { GoogleMark } from './GoogleMark';
import {
  codeDigits,
  googleExchangeMessage,
  LOGIN_TEXT,
  messageOr,
  MIN_CODE_DIGITS,
  normalizeEmail,
  profileUrl,
} from './login-logic';

export interface LoginServices {
  exchangeSession: (memberstackToken: string) => Promise<Session>;
  loadSession: () => Promise<Session | null>;
  openExternalUrl: (url: string) => Promise<void>;
}

export interface LoginScreenProps {
  onSuccess: (session: Session) => void;
  initialError: string | null;
  services: LoginServices;
}

const CODE_FOCUS_DELAY_MS = 50;

export function LoginScreen({ onSuccess, initialError, services }: LoginScreenProps) {
  const tr = useTranslator();
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [mode, setMode] = useState<'email' | 'code'>('email');
  // Which action is under way: every button waits, but only that one says so.
  const [busy, setBusy] = useState<'email' | 'code' | 'google' | null>(null);
  const [signingIn, setSigningIn] = useState(false);
  // One box at a time: an error and a success note never show together.
  const [box, setBox] = useState<{ error: boolean; text: string } | null>(null);
  const resumed = useRef(false);
  const shown = useRef(true);
  const codeField = useRef<HTMLInputElement>(null);
  const latest = useRef({ onSuccess, services });
  useLayoutEffect(() => {
    latest.current = { onSuccess, services };
  });

  const setError = (text: string | null) => {
    setBox((now) => (text !== null ? { error: true, text } : now?.error === true ? null : now));
  };
  const setInfo = (text: string | null) => {
    setBox((now) => (text !== null ? { error: false, text } : now?.error === false ? null : now));
  };

  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  // A new message from the shell replaces whatever the screen shows.
  const [shownInitial, setShownInitial] = useState<string | null>(null);
  if (initialError !== shownInitial) {
    setShownInitial(initialError);
    if (initialError !== null && initialError !== '') setError(initialError);
  }

  useEffect(() => {
    if (mode !== 'code') return;
    const timer = setTimeout(() => codeField.current?.focus(), CODE_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [mode]);

  useEffect(() => {
    const onPopupError = (event: Event) => {
      const detail = (event as CustomEvent<{ message?: unknown }>).detail;
      if (typeof detail?.message === 'string') setBox({ error: true, text: detail.message });
      setBusy(null);
    };
    window.addEventListener(OAUTH_POPUP_ERROR_EVENT, onPopupError);
    return () => window.removeEventListener(OAUTH_POPUP_ERROR_EVENT, onPopupError);
  }, []);

  // A member that the membership client still holds is signed in again without a question.
  useEffect(() => {
    if (!isMembershipConfigured()) return;
    let active = true;
    void (async () => {
      try {
        const { services: current } = latest.current;
        const stored = await current.loadSession();
        if (!active || resumed.current || stored === null || !stored.memberstackToken) return;
        const token = await currentMemberToken();
        if (!active || token === null || token === undefined || token === '') return;
        setSigningIn(true);
        const session = await current.exchangeSession(token);
        if (!active) return;
        resumed.current = true;
        latest.current.onSuccess(session);
      } catch {
        // The user signs in by hand then.
      } finally {
        if (active) setSigningIn(false);
      }
    })();
    return () => {
      active = false;
    };
  }, []);

  async function complete(token: string, viaGoogle: boolean): Promise<void> {
    setSigningIn(true);
    setError(null);
    try {
      const session = await services.exchangeSession(token);
      onSuccess(session);
    } catch (failure) {
      const message = messageOr(failure, LOGIN_TEXT.signInFailed);
      if (shown.current) setError(viaGoogle ? googleExchangeMessage(message) : message);
    } finally {
      if (shown.current) setSigningIn(false);
    }
  }

  async function sendCode(event: FormEvent): Promise<void> {
    event.preventDefault();
    setBox(null);
    const address = normalizeEmail(email);
    if (address === '') {
      setError(LOGIN_TEXT.enterEmail);
      return;
    }
    setBusy('email');
    try {
      await sendLoginCode(address);
      setEmail(address);
      setMode('code');
      setInfo(LOGIN_TEXT.codeSent);
    } catch (failure) {
      setError(messageOr(failure, LOGIN_TEXT.sendFailed));
    } finally {
      setBusy(null);
    }
  }

  async function checkCode(event: FormEvent): Promise<void> {
    event.preventDefault();
    setError(null);
    const digits = codeDigits(code);
    if (digits.length < MIN_CODE_DIGITS) {
      setError(LOGIN_TEXT.enterCode);
      return;
    }
    setBusy('code');
    try {
      let token: string;
      try {
        token = await verifyLoginCode(email, digits);
      } catch (failure) {
        setError(messageOr(failure, LOGIN_TEXT.verifyFailed));
        return;
      }
      await complete(token, false);
    } finally {
      if (shown.current) setBusy(null);
    }
  }

  function back(): void {
    setMode('email');
    setCode('');
    setInfo(null);
  }

  async function google(): Promise<void> {
    setBox(null);
    setBusy('google');
    if (isCorePresent()) setInfo(LOGIN_TEXT.openingWindow);
    try {
      let token: string;
      try {
        token = await signInWithGoogle();
      } catch (failure) {
        const message = messageOr(failure, LOGIN_TEXT.googleFailed);
        if (message !== CANCELLED_MESSAGE) setError(message);
        return;
      }
      await complete(token, true);
    } finally {
      if (isCorePresent()) markOAuthSessionComplete();
      if (shown.current) {
        setBusy(null);
        setInfo(null);
      }
    }
  }

  function openProfile(event: MouseEvent<HTMLAnchorElement>): void {
    event.preventDefault();
    services.openExternalUrl(profileUrl()).catch(() => undefined);
  }

  // A "fill this in" message goes as soon as it is filled in.
  const stale =
    box !== null &&
    ((box.text === LOGIN_TEXT.enterEmail && normalizeEmail(email) !== '') ||
      (box.text === LOGIN_TEXT.enterCode && codeDigits(code).length >= MIN_CODE_DIGITS));
  const error = box?.error === true && !stale ? box.text : null;
  const info = box?.error === false ? box.text : null;

  if (!isMembershipConfigured()) {
    return (
      <section className="card" aria-labelledby="login-heading">
        <h2 id="login-heading" className="card__heading">
          {tr.t('login.unavailableHeading')}
        </h2>
        <p className="error-box">
          {richText(tr, 'login.unavailable', { code: (chunks) => <code>{chunks}</code> })}
        </p>
      </section>
    );
  }

  if (signingIn) {
    return (
      <section className="card card--centred" aria-live="polite">
        <p className="muted">{tr.t('login.signingIn')}</p>
      </section>
    );
  }

  return (
    <section className="card" aria-labelledby="login-heading">
      <h2 id="login-heading" className="card__heading">
        {tr.t('login.heading')}
      </h2>
      <p className="muted">{tr.t('login.sameAccount')}</p>
      {error !== null && (
        <div className="error-box" role="alert">
          {error === NO_ACCOUNT_MESSAGE
            ? richText(tr, 'login.noAccount', {
                link: (chunks) => (
                  <a href={profileUrl()} onClick={openProfile}>
                    {chunks}
                  </a>
                ),
              })
            : tr.shown(error)}
        </div>
      )}
      {info !== null && (
        <div
          className={info === LOGIN_TEXT.openingWindow ? 'note-box' : 'success-box'}
          role="status"
        >
          {tr.shown(info)}
        </div>
      )}
      {mode === 'email' ? (
        <form onSubmit={(event) => void sendCode(event)} noValidate>
          <label className="field-label" htmlFor="email">
            {tr.t('login.email')}
          </label>
          <input
            id="email"
            className="field"
            type="email"
            autoComplete="email"
            placeholder={tr.t('login.emailPlaceholder')}
            value={email}
            onChange={(event) => setEmail(event.target.value)}
          />
          <button
            className="button button--primary button--wide"
            type="submit"
            disabled={busy !== null}
          >
            {tr.t(busy === 'email' ? 'login.sending' : 'login.sendCode')}
          </button>
        </form>
      ) : (
        <form onSubmit={(event) => void checkCode(event)} noValidate>
          <label className="field-label" htmlFor="code">
            {tr.t('login.code')}
          </label>
          <input
            id="code"
            ref={codeField}
            className="field"
            type="text"
            inputMode="numeric"
            autoComplete="one-time-code"
            placeholder={tr.t('login.codePlaceholder')}
            value={code}
            onChange={(event) => setCode(event.target.value)}
          />
          <div className="button-row button-row--equal">
            <button className="button button--secondary" type="button" onClick={back}>
              {tr.t('login.back')}
            </button>
            <button className="button button--primary" type="submit" disabled={busy !== null}>
              {tr.t(busy === 'code' ? 'login.verifying' : 'login.continue')}
            </button>
          </div>
        </form>
      )}
      {mode === 'email' && (
        <>
          <div className="divider muted">{tr.t('login.or')}</div>
          <button
            className="google-button"
            type="button"
            disabled={busy !== null}
            onClick={() => void google()}
          >
            <GoogleMark />
            <span>{tr.t('login.google')}</span>
          </button>
        </>
      )}
    </section>
  );
}
