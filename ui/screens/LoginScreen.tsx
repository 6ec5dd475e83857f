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
          Sign in unavailable
        </h2>
        <p className="error-box">
          Memberstack is not configured for this build. Set{' '}
          <code>CORVELLA_MEMBERSTACK_PUBLIC_KEY</code> in <code>CMakePresets.json</code> and build
          again.
        </p>
      </section>
    );
  }

  if (signingIn) {
    return (
      <section className="card card--centred" aria-live="polite">
        <p className="muted">Signing you in…</p>
      </section>
    );
  }

  return (
    <section className="card" aria-labelledby="login-heading">
      <h2 id="login-heading" className="card__heading">
        Log in
      </h2>
      <p className="muted">Use the same Corvella account as the website.</p>
      {error !== null && (
        <div className="error-box" role="alert">
          {error === NO_ACCOUNT_MESSAGE ? (
            <>
              No account found. Connect Google in{' '}
              <a href={profileUrl()} onClick={openProfile}>
                your profile
              </a>{' '}
              first.
            </>
          ) : (
            error
          )}
        </div>
      )}
      {info !== null && (
        <div
          className={info === LOGIN_TEXT.openingWindow ? 'note-box' : 'success-box'}
          role="status"
        >
          {info}
        </div>
      )}
      {mode === 'email' ? (
        <form onSubmit={(event) => void sendCode(event)} noValidate>
          <label className="field-label" htmlFor="email">
            Email
          </label>
          <input
            id="email"
            className="field"
            type="email"
            autoComplete="email"
            placeholder="you@example.com"
            value={email}
            onChange={(event) => setEmail(event.target.value)}
          />
          <button
            className="button button--primary button--wide"
            type="submit"
            disabled={busy !== null}
          >
            {busy === 'email' ? 'Sending…' : 'Send login code'}
          </button>
        </form>
      ) : (
        <form onSubmit={(event) => void checkCode(event)} noValidate>
          <label className="field-label" htmlFor="code">
            Login code
          </label>
          <input
            id="code"
            ref={codeField}
            className="field"
            type="text"
            inputMode="numeric"
            autoComplete="one-time-code"
            placeholder="6-digit code"
            value={code}
            onChange={(event) => setCode(event.target.value)}
          />
          <div className="button-row button-row--equal">
            <button className="button button--secondary" type="button" onClick={back}>
              Back
            </button>
            <button className="button button--primary" type="submit" disabled={busy !== null}>
              {busy === 'code' ? 'Verifying…' : 'Continue'}
            </button>
          </div>
        </form>
      )}
      {mode === 'email' && (
        <>
          <div className="divider muted">or</div>
          <button
            className="google-button"
            type="button"
            disabled={busy !== null}
            onClick={() => void google()}
          >
            <GoogleMark />
            <span>Continue with Google</span>
          </button>
        </>
      )}
    </section>
  );
}
