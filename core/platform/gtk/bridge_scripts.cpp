// SPDX-License-Identifier: MIT
#include "platform/gtk/bridge_scripts.h"

namespace corvella::platform::gtk {

// Only JSON text crosses between the worlds: objects made in one world are not reliably readable
// in the other, strings always are.
const std::string_view kPageHandleScript = R"JS((() => {
  'use strict';
  if (window.__corvellaCore) return;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const parse = (event) => {
    if (typeof event.detail !== 'string') return null;
    try { return JSON.parse(event.detail); } catch { return null; }
  };
  // A failure of the core's own comes as {message, code, status}: an Error with its kind beside
  // the text. Anything else is a bare text.
  const failure = (text) => {
    let answer = null;
    try { answer = JSON.parse(text); } catch { return new Error(text); }
    if (answer === null || typeof answer !== 'object' || typeof answer.message !== 'string') return new Error(text);
    const error = new Error(answer.message);
    error.code = String(answer.code);
    if (typeof answer.status === 'number') error.status = answer.status;
    return error;
  };
  document.addEventListener('corvella-core:response', (event) => {
    const message = parse(event);
    const call = message && pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.value); else call.reject(failure(message.error));
  });
  document.addEventListener('corvella-core:event', (event) => {
    const message = parse(event);
    const handlers = message && listeners.get(message.event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try { handler(message.payload); } catch (error) { console.error(error); }
    }
  });
  const invoke = (name, args) => new Promise((resolve, reject) => {
    let detail;
    try {
      detail = JSON.stringify({ id: nextId, name: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      reject(error);
      return;
    }
    pending.set(nextId++, { resolve, reject });
    document.dispatchEvent(new CustomEvent('corvella-core:request', { detail }));
  });
  const listen = (event, handler) => {
    const name = String(event);
    let handlers = listeners.get(name);
    if (!handlers) listeners.set(name, (handlers = new Set()));
    const entry = (payload) => handler(payload);
    handlers.add(entry);
    return () => {
      handlers.delete(entry);
      if (handlers.size === 0 && listeners.get(name) === handlers) listeners.delete(name);
    };
  };
  const emit = (event, payload) =>
    invoke('event.emit', { event, payload: payload === undefined ? null : payload }).then(() => undefined);
  Object.defineProperty(window, '__corvellaCore', {
    value: Object.freeze({ invoke, listen, emit }),
    enumerable: false, configurable: false, writable: false,
  });
})();)JS";

// The sender is read here, in the private world, where the page cannot replace what `self.origin`
// and `window.top` answer; the core grants nothing to another origin or a sub-frame.
const std::string_view kRelayScript = R"JS((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvella;
  if (!handler) return;
  const APP_ORIGIN = 'corvella://app';
  const sender = () => ({ origin: String(self.origin), topFrame: window.top === window });
  const dispatch = (detail) => document.dispatchEvent(new CustomEvent('corvella-core:response', { detail }));
  const respond = (message) => dispatch(JSON.stringify(message));
  document.addEventListener('corvella-core:request', (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try { request = JSON.parse(event.detail); } catch { return; }
    if (request === null || typeof request !== 'object') return;
    const id = request.id;
    const name = String(request.name);
    let message;
    try {
      const args = JSON.stringify(request.args === undefined ? {} : request.args);
      message = JSON.stringify({ ...sender(), name, args: args === undefined ? '{}' : args });
    } catch (error) {
      respond({ id, ok: false, error: 'invalid args for command `' + name + '`: ' + String(error && error.message) });
      return;
    }
    // The core answers with JSON text, handed on as it is: parsing and writing it again here
    // would cost as much as the page's own parse of a large listing.
    handler.postMessage(message).then(
      (value) => dispatch('{"id":' + (JSON.stringify(id) ?? 'null') + ',"ok":true,"value":' + value + '}'),
      (error) => respond({ id, ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
  });
  window.__corvellaDeliver = (event, payload) => {
    const { origin, topFrame } = sender();
    if (origin !== APP_ORIGIN || !topFrame) return;
    document.dispatchEvent(new CustomEvent('corvella-core:event', { detail: JSON.stringify({ event, payload }) }));
  };
})();)JS";

}  // namespace corvella::platform::gtk
