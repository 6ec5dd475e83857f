// SPDX-License-Identifier: MIT
// The pages of the provider login: an account chooser standing in for Google's, and the callback
// page that posts the result to the window that opened the sign-in.
import { escapeHtml, scriptJson } from './http.mjs';

const STYLE = `body{font:15px/1.4 system-ui,sans-serif;margin:0;background:#f4f5f7;color:#1b1d21}
main{max-width:380px;margin:40px auto;background:#fff;border-radius:10px;padding:24px 28px;
box-shadow:0 1px 4px #0002}h1{font-size:20px;margin:0 0 4px}p{color:#555}
button{display:block;width:100%;margin:8px 0;padding:10px;border:1px solid #ccd;border-radius:6px;
background:#fff;font:inherit;text-align:left;cursor:pointer}button:hover{background:#eef2ff}
input{width:100%;box-sizing:border-box;padding:9px;font:inherit;border:1px solid #ccd;border-radius:6px}
.note{font-size:12px;color:#888}`;

function page(title, body) {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1"><title>${escapeHtml(title)}</title>
<style>${STYLE}</style></head><body><main>${body}</main></body></html>`;
}

export function errorPage(message) {
  return page('Sign-in error', `<h1>Sign-in error</h1><p id="message">${escapeHtml(message)}</p>`);
}

/** The chooser. `hidden` are the fields carried on to the callback; `choices` are e-mail addresses. */
export function chooserPage({ hidden, choices }) {
  const fields = Object.entries(hidden)
    .map(
      ([name, value]) =>
        `<input type="hidden" name="${escapeHtml(name)}" value="${escapeHtml(value)}">`,
    )
    .join('');
  const buttons = choices
    .map(
      (email) =>
        `<button type="submit" name="email" value="${escapeHtml(email)}" data-account="${escapeHtml(email)}">` +
        `${escapeHtml(email)}</button>`,
    )
    .join('');
  return page(
    'Choose an account',
    `<h1>Choose an account</h1><p>to continue to Corvella (local stand-in of the Google sign-in)</p>
<form method="post" action="/auth-provider/login">${fields}${buttons}</form>
<form method="post" action="/auth-provider/login">${fields}
<label for="other">Use another account</label>
<input id="other" name="email" type="email" placeholder="name@example.test" required>
<button type="submit" id="use-other">Continue</button></form>
<p class="note">Nothing here leaves this machine.</p>
<script>
// Says when the chooser is on screen, so that a test types into it only then.
addEventListener('load', function () {
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      fetch('/auth-provider/shown', { method: 'POST' }).catch(function () {});
    });
  });
});
</script>`,
  );
}

/**
 * The callback page. It posts `message` to its opener at `targetOrigin` as soon as it runs, the
 * way the sign-in result reaches the page that asked for it.
 */
export function callbackPage({ message, targetOrigin }) {
  const ok = message.error === undefined;
  const text = ok ? 'Signed in. You can close this window.' : message.error.message;
  return page(
    ok ? 'Signed in' : 'Sign-in failed',
    `<h1>${ok ? 'Signed in' : 'Sign-in failed'}</h1><p id="status">${escapeHtml(text)}</p>
<script>
(function () {
  var message = ${scriptJson(message)};
  var targetOrigin = ${scriptJson(targetOrigin)};
  if (window.opener) {
    window.opener.postMessage(message, targetOrigin);
  } else {
    document.getElementById('status').textContent = 'This page was not opened by a sign-in.';
  }
})();
</script>`,
  );
}
