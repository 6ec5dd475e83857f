import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, type FakeCore } from '../platform/fake';
import * as session from '../session';
import type { Session } from '../session';
import { LoginScreen, type LoginServices } from './LoginScreen';
import { testSession } from '../test-fixtures';

vi.mock('../session', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../session')>()),
  isMembershipConfigured: vi.fn(),
  currentMemberToken: vi.fn(),
  sendLoginCode: vi.fn(),
  verifyLoginCode: vi.fn(),
  signInWithGoogle: vi.fn(),
  markOAuthSessionComplete: vi.fn(),
}));

const membership = vi.mocked(session);

const SESSION: Session = testSession();

const HINT =
  ' You may be signed into a different Corvella account in the sign-in window. Try email login, or sign out at example.invalid and use Google again.';

let services: { [K in keyof LoginServices]: ReturnType<typeof vi.fn> } & LoginServices;
let onSuccess: ReturnType<typeof vi.fn<(session: Session) => void>>;
let fake: FakeCore | undefined;

beforeEach(() => {
  for (const mock of [
    membership.isMembershipConfigured,
    membership.currentMemberToken,
    membership.sendLoginCode,
    membership.verifyLoginCode,
    membership.signInWithGoogle,
    membership.markOAuthSessionComplete,
  ]) {
    mock.mockReset();
  }
  membership.isMembershipConfigured.mockReturnValue(true);
  membership.currentMemberToken.mockResolvedValue(null);
  membership.sendLoginCode.mockResolvedValue(undefined);
  membership.verifyLoginCode.mockResolvedValue('code-token');
  services = {
    exchangeSession: vi.fn(() => Promise.resolve(SESSION)),
    loadSession: vi.fn(() => Promise.resolve(null)),
    openExternalUrl: vi.fn(() => Promise.resolve()),
  };
  onSuccess = vi.fn();
});

afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

function renderLogin(initialError: string | null = null) {
  return render(
    <LoginScreen onSuccess={onSuccess} initialError={initialError} services={services} />,
  );
}

async function sendCodeTo(address: string) {
  const user = userEvent.setup();
  if (address !== '') await user.type(screen.getByLabelText('Email'), address);
  await user.click(screen.getByRole('button', { name: 'Send login code' }));
  return user;
}

describe('LoginScreen, e-mail and code', () => {
  it('asks for an address when the field holds only blanks, and sends nothing', async () => {
    renderLogin();
    await sendCodeTo('   ');
    expect(screen.getByRole('alert').textContent).toBe('Enter your email address.');
    expect(membership.sendLoginCode).not.toHaveBeenCalled();
  });

  it('sends to the trimmed lower-case address and verifies the code against it', async () => {
    renderLogin();
    const user = await sendCodeTo('  Me@Example.COM ');
    expect(membership.sendLoginCode).toHaveBeenCalledWith('me@example.com');
    expect(screen.getByRole('status').textContent).toBe(
      'We sent a login code to your email. Enter it below.',
    );
    expect(screen.getByRole('status').className).toBe('success-box');
    const code = screen.getByLabelText('Login code');
    await waitFor(() => expect(document.activeElement).toBe(code));

    await user.type(code, '1 2 3 4');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(membership.verifyLoginCode).toHaveBeenCalledWith('me@example.com', '1234');
    expect(services.exchangeSession).toHaveBeenCalledWith('code-token');
    expect(onSuccess).toHaveBeenCalledWith(SESSION);
  });

  it('refuses a code of three digits', async () => {
    renderLogin();
    const user = await sendCodeTo('me@example.com');
    await user.type(screen.getByLabelText('Login code'), '123');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByRole('alert').textContent).toBe('Enter the code from your email.');
    expect(membership.verifyLoginCode).not.toHaveBeenCalled();
  });

  it.each([
    ['address', 'Enter your email address.'],
    ['code', 'Enter the code from your email.'],
  ])('drops "fill in the %s" as soon as it is filled in', async (field, message) => {
    renderLogin();
    const user = await sendCodeTo(field === 'address' ? '' : 'me@example.com');
    if (field === 'code') await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByRole('alert').textContent).toBe(message);
    await user.type(screen.getByLabelText(field === 'address' ? 'Email' : 'Login code'), '123456');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('never shows the sent note beside an error', async () => {
    renderLogin();
    const user = await sendCodeTo('me@example.com');
    expect(screen.getByRole('status')).toBeTruthy();
    membership.verifyLoginCode.mockRejectedValueOnce(new Error('Invalid or expired code'));
    await user.type(screen.getByLabelText('Login code'), '1234');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Invalid or expired code');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('goes back to the e-mail form with the code emptied and the error kept', async () => {
    renderLogin();
    const user = await sendCodeTo('me@example.com');
    await user.type(screen.getByLabelText('Login code'), '12');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.getByLabelText('Email')).toHaveProperty('value', 'me@example.com');
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('Enter the code from your email.');
    await sendCodeTo('');
    await user.click(screen.getByRole('button', { name: 'Back' }));
    await sendCodeTo('');
    expect(screen.getByLabelText('Login code')).toHaveProperty('value', '');
  });

  it.each([
    ['a client record', { code: 'network', message: 'raw' }, 'Could not send login code'],
    [
      'an error object',
      new Error('Memberstack is not configured'),
      'Memberstack is not configured',
    ],
  ])('shows its own text when sending fails with %s', async (_case, failure, shown) => {
    membership.sendLoginCode.mockRejectedValue(failure);
    renderLogin();
    await sendCodeTo('me@example.com');
    expect(screen.getByRole('alert').textContent).toBe(shown);
    expect(screen.getByRole('button', { name: 'Send login code' })).toHaveProperty(
      'disabled',
      false,
    );
  });

  it('shows "Invalid or expired code" for a wrong code reported as a client record', async () => {
    membership.verifyLoginCode.mockRejectedValue({ code: 'invalid-code', message: 'nope' });
    renderLogin();
    const user = await sendCodeTo('me@example.com');
    await user.type(screen.getByLabelText('Login code'), '123456');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByRole('alert').textContent).toBe('Invalid or expired code');
    expect(services.exchangeSession).not.toHaveBeenCalled();
  });
});

describe('LoginScreen, Google', () => {
  it('shows nothing when the sign-in window is closed, and enables the buttons again', async () => {
    fake = installFakeCore();
    membership.signInWithGoogle.mockRejectedValue(new Error('Sign-in cancelled.'));
    renderLogin();
    await userEvent.click(screen.getByRole('button', { name: 'Continue with Google' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toHaveProperty(
      'disabled',
      false,
    );
    expect(membership.markOAuthSessionComplete).toHaveBeenCalledOnce();
  });

  it('says it opens the sign-in window while the core waits for the result', async () => {
    fake = installFakeCore();
    let finish: (token: string) => void = () => undefined;
    membership.signInWithGoogle.mockReturnValue(
      new Promise((resolve) => {
        finish = resolve;
      }),
    );
    renderLogin();
    await userEvent.click(screen.getByRole('button', { name: 'Continue with Google' }));
    expect(screen.getByRole('status').textContent).toBe('Opening sign-in window…');
    // Work under way, not a success.
    expect(screen.getByRole('status').className).toBe('note-box');
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toHaveProperty(
      'disabled',
      true,
    );
    // The e-mail button waits too, without claiming to send anything.
    expect(screen.getByRole('button', { name: 'Send login code' })).toHaveProperty(
      'disabled',
      true,
    );
    act(() => {
      window.dispatchEvent(
        new CustomEvent('oauth-popup-error', {
          detail: { message: 'Could not open sign-in window' },
        }),
      );
    });
    expect(screen.getByRole('alert').textContent).toBe('Could not open sign-in window');
    expect(screen.queryByRole('status')).toBeNull();
    finish('google-token');
    await waitFor(() => expect(onSuccess).toHaveBeenCalled());
    expect(services.exchangeSession).toHaveBeenCalledWith('google-token');
    expect(onSuccess).toHaveBeenCalledWith(SESSION);
  });

  it.each([
    ['Google', true, `Account not provisioned${HINT}`],
    ['a code', false, 'Account not provisioned'],
  ])(
    'after %s, a failed exchange shows the message (with the hint after Google)',
    async (_case, viaGoogle, shown) => {
      services.exchangeSession.mockRejectedValue(new Error('Account not provisioned'));
      membership.signInWithGoogle.mockResolvedValue('google-token');
      renderLogin();
      if (viaGoogle) {
        await userEvent.click(screen.getByRole('button', { name: 'Continue with Google' }));
      } else {
        const user = await sendCodeTo('me@example.com');
        await user.type(screen.getByLabelText('Login code'), '1234');
        await user.click(screen.getByRole('button', { name: 'Continue' }));
      }
      expect((await screen.findByRole('alert')).textContent).toBe(shown);
      expect(onSuccess).not.toHaveBeenCalled();
    },
  );

  it.each([
    [
      'a failure of the core command (a bare text)',
      'could not open window',
      'Google sign in failed',
    ],
    [
      'an error object',
      new Error('Google sign-in timed out. Try again.'),
      'Google sign-in timed out. Try again.',
    ],
  ])('shows %s', async (_case, failure, shown) => {
    membership.signInWithGoogle.mockRejectedValue(failure);
    renderLogin();
    await userEvent.click(screen.getByRole('button', { name: 'Continue with Google' }));
    expect(screen.getByRole('alert').textContent).toBe(shown);
  });

  it('draws the no-account error with a profile link that opens the browser', async () => {
    membership.signInWithGoogle.mockRejectedValue(
      new Error('No account found. You must connect your Google account in your profile first'),
    );
    renderLogin();
    await userEvent.click(screen.getByRole('button', { name: 'Continue with Google' }));
    expect(screen.getByRole('alert').textContent).toBe(
      'No account found. Connect Google in your profile first.',
    );
    await userEvent.click(screen.getByRole('link', { name: 'your profile' }));
    expect(services.openExternalUrl).toHaveBeenCalledWith('https://www.example.invalid/profile');
  });
});

describe('LoginScreen, other states', () => {
  it('shows only the unavailable card without a public key', () => {
    membership.isMembershipConfigured.mockReturnValue(false);
    renderLogin();
    expect(screen.getByRole('heading').textContent).toBe('Sign in unavailable');
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryAllByRole('button')).toEqual([]);
    expect(services.loadSession).not.toHaveBeenCalled();
  });

  it('shows the message the shell hands over, and a later one from the sign-in bridge', () => {
    renderLogin('We lost connection, please log back in');
    expect(screen.getByRole('alert').textContent).toBe('We lost connection, please log back in');
    act(() => {
      window.dispatchEvent(
        new CustomEvent('oauth-popup-error', {
          detail: { message: 'Could not open sign-in window' },
        }),
      );
    });
    expect(screen.getByRole('alert').textContent).toBe('Could not open sign-in window');
  });

  it('resumes a stored sign-in with the membership client token, not the stored one', async () => {
    services.loadSession.mockResolvedValue(SESSION);
    membership.currentMemberToken.mockResolvedValue('client-token');
    renderLogin();
    await waitFor(() => expect(onSuccess).toHaveBeenCalledWith(SESSION));
    expect(services.exchangeSession).toHaveBeenCalledExactlyOnceWith('client-token');
  });

  it.each([
    ['no stored session', null, 'client-token'],
    [
      'a stored session without a membership token',
      { ...SESSION, memberstackToken: '' },
      'client-token',
    ],
    ['no member in the client', SESSION, null],
  ])('does not resume with %s', async (_case, stored, token) => {
    services.loadSession.mockResolvedValue(stored);
    membership.currentMemberToken.mockResolvedValue(token);
    renderLogin();
    await act(async () => {
      await Promise.resolve();
    });
    await waitFor(() => expect(services.loadSession).toHaveBeenCalled());
    expect(services.exchangeSession).not.toHaveBeenCalled();
    expect(screen.getByRole('heading').textContent).toBe('Log in');
  });

  it('returns silently to the form when the resumed exchange fails', async () => {
    services.loadSession.mockResolvedValue(SESSION);
    membership.currentMemberToken.mockResolvedValue('client-token');
    services.exchangeSession.mockRejectedValue(new Error('gone'));
    renderLogin();
    await waitFor(() => expect(services.exchangeSession).toHaveBeenCalled());
    expect(await screen.findByRole('heading', { name: 'Log in' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(onSuccess).not.toHaveBeenCalled();
  });
});
