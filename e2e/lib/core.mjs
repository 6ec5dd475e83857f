// SPDX-License-Identifier: MIT
// The core as the page reaches it, from a test: a call through the page's handle, a round trip
// that stands for "everything sent before has arrived", and a record of the core's answers to the
// page's own calls, read from the request and answer events its handle exchanges with the core.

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
 * Records, from now on, the core's answers to the page's own calls of the commands in `names`
 * (calls made from now on): answersOf() reads them as [{ name, ok }] in the order they arrived.
 * Kept per document: a reload starts afresh.
 */
export function recordAnswers(browser, names) {
  return browser.execute((wanted) => {
    if (window.__e2eAnswers === undefined) {
      const record = { names: new Set(), asked: new Map(), answers: [] };
      window.__e2eAnswers = record;
      const read = (event) => {
        try {
          return typeof event.detail === 'string' ? JSON.parse(event.detail) : null;
        } catch {
          return null;
        }
      };
      document.addEventListener('corvella-core:request', (event) => {
        const request = read(event);
        if (request !== null && record.names.has(request.name)) record.asked.set(request.id, request.name);
      });
      document.addEventListener('corvella-core:response', (event) => {
        const response = read(event);
        const name = response && record.asked.get(response.id);
        if (name === undefined) return;
        record.asked.delete(response.id);
        record.answers.push({ name, ok: response.ok === true });
      });
    }
    for (const name of wanted) window.__e2eAnswers.names.add(name);
  }, names);
}

/** The answers recorded by recordAnswers() so far, oldest first; `from` skips that many. */
export function answersOf(browser, from = 0) {
  return browser.execute((skip) => (window.__e2eAnswers?.answers ?? []).slice(skip), from);
}

/** Resolves after the page has drawn twice: whatever its state held before has reached the screen. */
export function nextFrames(browser) {
  return browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
}
