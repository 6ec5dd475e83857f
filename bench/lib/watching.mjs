// SPDX-License-Identifier: MIT
// Leaves the program signed in and watching the stand-ins' "Inbox" (session in the keyring,
// watching on in its settings), so that every later start resumes watching by itself. Import it
// after e2e/lib/program.mjs has read CORVELLA_BINARY.
import { chooseFolders, signInByCode, startFresh, startWatching } from '../../e2e/lib/flows.mjs';
import { startProgram } from '../../e2e/lib/program.mjs';

export async function signInAndWatch(localFolder) {
  const session = await startProgram();
  try {
    await startFresh(session.browser);
    await signInByCode(session.browser);
    await chooseFolders(session.browser, 'Inbox', localFolder);
    await startWatching(session.browser);
  } finally {
    await session.stop();
  }
}

/** Polls of the watched folder since `since`: its listings, counted at the service that got most. */
export function polls(standins, since) {
  const perService = new Map();
  for (const entry of standins.requestLog.since(since)) {
    if (!/\/dirs\?path=/.test(entry.url) || !/Inbox/.test(entry.url)) continue;
    perService.set(entry.service, (perService.get(entry.service) ?? 0) + 1);
  }
  return Math.max(0, ...perService.values());
}
