// The one way into the Firebase session: a dynamic import, so the sign-in library is a chunk of
// its own that the first screen does not wait for. The session provider starts it right after the
// first paint; a token request or a sign-in that comes earlier starts it on demand.
import { memoisedImport } from "./memoisedImport";

export type FirebaseSession = typeof import("./firebaseSession");

export const loadFirebase: () => Promise<FirebaseSession> = memoisedImport(() => import("./firebaseSession"));

/** The page's auth instance, once the session module has loaded. */
export const loadAuth = () => loadFirebase().then((firebase) => firebase.zemoraAuth);
