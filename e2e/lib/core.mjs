// SPDX-License-Identifier: MIT
// The core as the page reaches it, from a test: a call through the page's handle, a round trip
// that stands for "everything sent before has arrived", and a record of the calls the page itself
// makes, read from the request and answer events its handle exchanges with the core.

/** Calls a command from the page; answers { value } or { failed } (an "error" key would read as a WebDriver error). */
export function invoke(browser, name, args = {}) {
  return browser.executeAsync(
    (callName, callArgs, done) => {
      window.__corvellaCore.invoke(callName, callArgs).then(
        (value) => done({ value: value === undefined ? null : value }),
        (error) => done({ failed: error.message }),
      );
    },
    name,
    args,
  );
}

/**
 * A call to the core and its answer. The core hands events and answers to the page in the order
 * it sends them, so once this returns, every event the core sent before it got the call has
 * reached the page.
 */
export async function roundTrip(browser) {
  const answer = await invoke(browser, 'app.getVersion');
  if (answer.failed !== undefined) throw new Error(`the core did not answer: ${answer.failed}`);
}

/**
 * Records, from now on, the page's own calls of the commands in `names` and the core's answers:
 * callsOf() reads them as [{ name, answered, ok }]. Kept per document: a reload starts afresh.
 */
export function recordCalls(browser, names) {
  return browser.execute((wanted) => {
    if (window.__e2eCalls === undefined) {
      const calls = { names: new Set(), list: [], byId: new Map() };
      window.__e2eCalls = calls;
      const read = (event) => {
        try {
          return typeof event.detail === 'string' ? JSON.parse(event.detail) : null;
        } catch {
          return null;
        }
      };
      document.addEventListener('corvella-core:request', (event) => {
        const request = read(event);
        if (request === null || !calls.names.has(request.name)) return;
        const call = { name: request.name, answered: false, ok: false };
        calls.list.push(call);
        calls.byId.set(request.id, call);
      });
      document.addEventListener('corvella-core:response', (event) => {
        const response = read(event);
        const call = response && calls.byId.get(response.id);
        if (!call) return;
        calls.byId.delete(response.id);
        call.answered = true;
        call.ok = response.ok === true;
      });
    }
    for (const name of wanted) window.__e2eCalls.names.add(name);
  }, names);
}

/** The calls recorded by recordCalls() so far, oldest first; `from` skips that many. */
export function callsOf(browser, from = 0) {
  return browser.execute((skip) => (window.__e2eCalls?.list ?? []).slice(skip), from);
}

/** Resolves after the page has drawn twice: whatever its state held before has reached the screen. */
export function nextFrames(browser) {
  return browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
}
