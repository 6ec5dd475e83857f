// SPDX-License-Identifier: MIT
#include "signin/scripts.h"

#include <nlohmann/json.hpp>

namespace corvella::signin {

namespace {

// Plain ES5, no arrow functions: it runs first in pages we do not control.
constexpr std::string_view kBridgeBody = R"JS(
  window.addEventListener('unhandledrejection', function (event) {
    try {
      var reason = event.reason;
      var text = reason && typeof reason.message === 'string' ? reason.message : String(reason);
      if (text.indexOf(QUERY) !== -1) event.preventDefault();
    } catch (ignored) {}
  });
  if (window.__corvellaOAuthBridgeInstalled === true) return;
  window.__corvellaOAuthBridgeInstalled = true;

  function isObject(value) {
    return typeof value === 'object' && value !== null && !Array.isArray(value);
  }
  function hasAccessToken(value) {
    return isObject(value) && isObject(value.tokens) &&
      typeof value.tokens.accessToken === 'string' && value.tokens.accessToken !== '';
  }
  function isOAuthCompletion(value) {
    if (!isObject(value)) return false;
    if (value.error) return true;
    if (hasAccessToken(value)) return true;
    if (!isObject(value.data)) return false;
    return hasAccessToken(value.data) || (isObject(value.data.data) && hasAccessToken(value.data.data));
  }
  function captureOAuth(message, targetOrigin) {
    if (!isOAuthCompletion(message)) return;
    var wrapper = { data: message, origin: typeof targetOrigin === 'string' ? targetOrigin : API_ORIGIN };
    window.__cv_oauth_payload = wrapper;
    try {
      window.location.replace('about:blank#' + encodeURIComponent(JSON.stringify(wrapper)));
    } catch (error) {
      console.error('[oauth] completion redirect failed', error);
    }
  }
  var fakeOpener = {
    postMessage: function (message, targetOrigin) { captureOAuth(message, targetOrigin); },
    focus: function () {},
    close: function () {},
    closed: false
  };
  try {
    Object.defineProperty(window, 'opener', {
      configurable: true,
      enumerable: true,
      get: function () { return fakeOpener; }
    });
  } catch (notRedefinable) {
    try { window.opener = fakeOpener; } catch (ignored) {}
  }
})();
)JS";

// Each step sits in its own try, so a page that denies storage or cookie access still gets the
// remaining steps. Storage keys are gathered first and removed afterwards, because removing them
// inside the index loop would shift later keys down and skip some. A storage key matches by the
// '_ms-' prefix and a cookie name by the '_ms' prefix, or either by a case-insensitive
// 'memberstack' substring. A cookie is expired by rewriting it empty with Max-Age=0 on path '/'.
constexpr std::string_view kResetScript = R"JS((function () {
  try {
    window.__cv_oauth_payload = null;
    window.__corvellaOAuthBridgeInstalled = false;
  } catch (ignored) {}
  try {
    var storage = window.localStorage;
    var doomed = [];
    for (var i = 0; i < storage.length; i += 1) {
      var key = storage.key(i);
      if (key !== null && (key.indexOf('_ms-') === 0 || key.toLowerCase().indexOf('memberstack') !== -1)) {
        doomed.push(key);
      }
    }
    for (var k = 0; k < doomed.length; k += 1) storage.removeItem(doomed[k]);
  } catch (ignored) {}
  try { window.sessionStorage.clear(); } catch (ignored) {}
  try {
    var cookies = document.cookie ? document.cookie.split(';') : [];
    for (var c = 0; c < cookies.length; c += 1) {
      var name = cookies[c].split('=')[0].trim();
      if (name.indexOf('_ms') === 0 || name.toLowerCase().indexOf('memberstack') !== -1) {
        document.cookie = name + '=; Max-Age=0; path=/';
      }
    }
  } catch (ignored) {}
})();
)JS";

// Its value is the script's answer, so it must stay a single expression. The stored wrapper wins
// over the address. A fragment is returned as location.hash holds it, so it is still
// percent-encoded as captureOAuth wrote it.
constexpr std::string_view kProbeScript = R"JS((function () {
  try {
    var payload = window.__cv_oauth_payload;
    if (payload !== null && payload !== undefined) return JSON.stringify(payload);
    var fragment = String(window.location.hash || '').replace(/^#/, '');
    return fragment === '' ? 'null' : fragment;
  } catch (error) {
    return 'null';
  }
})()
)JS";

}  // namespace

std::string oauth_bridge_script(std::string_view membership_api_origin) {
  return "(function () {\n  var QUERY = " + nlohmann::json(std::string(kNotificationPermissionQuery)).dump() +
         ";\n  var API_ORIGIN = " + nlohmann::json(std::string(membership_api_origin)).dump() + ";" +
         std::string(kBridgeBody);
}

// Both getters hand out views of constexpr text with static storage, so the views stay valid for
// the life of the program.
std::string_view sign_in_reset_script() {
  return kResetScript;
}

std::string_view payload_probe_script() {
  return kProbeScript;
}

}  // namespace corvella::signin
