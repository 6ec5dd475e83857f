// SPDX-License-Identifier: MIT
// The membership stand-in: the client API that the page's membership library calls (its `domain`
// option points here), the e-mailed login code (printed instead of mailed) and the provider login.
import { randomBytes } from 'node:crypto';
import { memberRecord, normalizeEmail, STRANGER_EMAIL } from './accounts.mjs';
import { callbackPage, chooserPage, errorPage } from './member-pages.mjs';
import { bearerToken, readBody, readJson, sendHtml, sendJson } from './http.mjs';

const CODE_LIFETIME_MS = 10 * 60 * 1000;
const GRANT_LIFETIME_MS = 5 * 60 * 1000;
const HOST_NAME = /^[a-z0-9.-]+(:\d+)?$/i;

const ERRORS = {
  publicKey: [
    401,
    'invalid-public-key',
    'The public key is missing or does not belong to this app.',
  ],
  memberNotFound: [404, 'member-not-found', 'No member found with this e-mail address.'],
  badCode: [400, 'invalid-passwordless-login-code', 'The login code is invalid or has expired.'],
  badToken: [401, 'client/invalid-token', 'An invalid token has been provided.'],
  badRequest: [400, 'required-field-missing', 'A required field is missing.'],
  notFound: [404, 'not-found', 'This endpoint does not exist.'],
  noAccount: [404, 'account-not-found', 'No account is connected to this Google account.'],
  staleGrant: [400, 'invalid-provider-login', 'This sign-in has expired. Start it again.'],
};

function sendError(res, name) {
  const [status, code, message] = ERRORS[name];
  sendJson(res, status, { error: { code, message } });
}

function errorMessage(name) {
  const [, code, message] = ERRORS[name];
  return { error: { code, message } };
}

/** Answers preflights and lets the page (whatever its origin) read answers, with credentials. */
function applyCors(req, res) {
  const origin = req.headers.origin;
  if (origin === undefined) return;
  res.setHeader('Access-Control-Allow-Origin', origin);
  res.setHeader('Access-Control-Allow-Credentials', 'true');
  res.setHeader('Access-Control-Expose-Headers', 'ms-mid');
  res.setHeader('Vary', 'Origin');
}

function answerPreflight(req, res) {
  res.writeHead(204, {
    'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
    'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? '',
    'Access-Control-Max-Age': '600',
    'Content-Length': '0',
  });
  res.end();
}

export function createMembers({ publicKey, loginCode, accounts, tokens, log }) {
  const codes = new Map(); // e-mail -> { code, expires }
  const grants = new Map(); // one-time provider-login code -> { email, targetOrigin, expires }
  const byEmail = (email) =>
    accounts.find((account) => normalizeEmail(account.email) === normalizeEmail(email));
  const byId = (id) => accounts.find((account) => account.id === id);

  function signIn(account) {
    const { token, expires } = tokens.issue(account.id);
    return {
      member: memberRecord(account),
      tokens: { accessToken: token, expires, type: 'bearer' },
    };
  }

  const api = {
    'POST /auth/passwordless/login/send': async (req, res) => {
      const body = await readJson(req);
      const account = byEmail(body?.email);
      if (account === undefined) return sendError(res, 'memberNotFound');
      codes.set(normalizeEmail(account.email), {
        code: loginCode,
        expires: Date.now() + CODE_LIFETIME_MS,
      });
      log(`[members] login code for ${account.email}: ${loginCode}`);
      return sendJson(res, 200, { data: { success: true } });
    },

    'POST /auth/passwordless/login': async (req, res) => {
      const body = await readJson(req);
      if (typeof body?.email !== 'string' || typeof body?.passwordlessToken !== 'string') {
        return sendError(res, 'badRequest');
      }
      const email = normalizeEmail(body.email);
      const pending = codes.get(email);
      if (
        pending === undefined ||
        pending.expires < Date.now() ||
        pending.code !== body.passwordlessToken.trim()
      ) {
        return sendError(res, 'badCode');
      }
      codes.delete(email);
      return sendJson(res, 200, { data: { ...signIn(byEmail(email)), redirect: '/' } });
    },

    'GET /member': (req, res) => {
      const account = byId(tokens.verify(bearerToken(req)));
      if (account === undefined) return sendError(res, 'badToken');
      return sendJson(res, 200, { data: memberRecord(account) });
    },

    'POST /member/logout': (req, res) => {
      const token = bearerToken(req);
      if (token !== undefined) tokens.revoke(token);
      return sendJson(res, 200, { data: {} });
    },

    'POST /page-view': (req, res) => {
      sendJson(res, 200, {
        data: { sessionData: { sessionId: `ses_${randomBytes(6).toString('hex')}` } },
      });
    },
  };

  const pages = {
    'GET /auth-provider/login': (req, res, url) => {
      const params = url.searchParams;
      if (params.get('provider') !== 'google')
        return sendHtml(res, 400, errorPage('Unknown sign-in provider.'));
      if ((params.get('publicKey') ?? '').trim() !== publicKey) {
        return sendHtml(res, 401, errorPage('The public key does not belong to this app.'));
      }
      const pageHost = params.get('origin') ?? '';
      if (!HOST_NAME.test(pageHost))
        return sendHtml(res, 400, errorPage('The sign-in request names no origin.'));
      const hidden = { targetOrigin: targetOriginFor(pageHost, req.headers.referer) };
      const choices = [...accounts.map((account) => account.email), STRANGER_EMAIL];
      return sendHtml(res, 200, chooserPage({ hidden, choices }));
    },

    // The chooser's word that it is on screen: nothing to answer, the request log keeps it.
    'POST /auth-provider/shown': (req, res) => {
      res.writeHead(204);
      res.end();
    },

    'POST /auth-provider/login': async (req, res) => {
      const form = new URLSearchParams((await readBody(req)).toString('utf8'));
      const email = normalizeEmail(form.get('email'));
      const targetOrigin = form.get('targetOrigin') ?? '';
      if (email === '' || !/^https?:\/\/[^/]+$/.test(targetOrigin)) {
        return sendHtml(res, 400, errorPage('The sign-in form is incomplete.'));
      }
      const grant = randomBytes(16).toString('hex');
      grants.set(grant, { email, targetOrigin, expires: Date.now() + GRANT_LIFETIME_MS });
      res.writeHead(303, {
        Location: `/auth/callback/google?code=${grant}`,
        'Content-Length': '0',
      });
      return res.end();
    },
  };

  function callback(req, res, url) {
    const grant = grants.get(url.searchParams.get('code') ?? '');
    grants.delete(url.searchParams.get('code') ?? '');
    if (grant === undefined || grant.expires < Date.now()) {
      // Without a target origin there is nobody to tell; the page waits for its own time-out.
      return sendHtml(res, 400, errorPage(ERRORS.staleGrant[2]));
    }
    const account = byEmail(grant.email);
    const message = account?.google ? { data: signIn(account) } : errorMessage('noAccount');
    log(
      `[members] provider login for ${grant.email}: ${account?.google ? 'signed in' : 'no account'}`,
    );
    return sendHtml(res, 200, callbackPage({ message, targetOrigin: grant.targetOrigin }));
  }

  return async (req, res) => {
    const url = new URL(req.url, 'https://members.invalid');
    const route = `${req.method} ${url.pathname}`;
    applyCors(req, res);
    if (req.method === 'OPTIONS') return answerPreflight(req, res);
    if (pages[route]) return pages[route](req, res, url);
    if (
      req.method === 'GET' &&
      (url.pathname === '/auth/callback' || url.pathname.startsWith('/auth/callback/'))
    ) {
      return callback(req, res, url);
    }
    if (api[route] === undefined) return sendError(res, 'notFound');
    if (req.headers['x-api-key'] !== publicKey) return sendError(res, 'publicKey');
    return api[route](req, res);
  };
}

/**
 * Where the callback posts its result. The login request names only the page's host; a page in
 * an ordinary browser also sends its address as referrer, which gives the scheme and port.
 */
function targetOriginFor(pageHost, referer) {
  try {
    const from = new URL(referer);
    if (from.host === pageHost.toLowerCase() || from.hostname === pageHost.toLowerCase())
      return from.origin;
  } catch {
    // No usable referrer.
  }
  return `https://${pageHost.toLowerCase()}`;
}
