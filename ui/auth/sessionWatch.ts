// Follows the page's sign-in session: restores it once the Firebase session module has loaded,
// reports every auth-state change and keeps the ID token fresh.
import type { Auth, User } from "firebase/auth";
import { loadFirebase } from "./firebase";

/** The ID token is refreshed well before its hour runs out. */
export const TOKEN_REFRESH_INTERVAL_MS = 3_000_000;

/** Calls `start` after the next frame has been painted; the answer cancels it if still pending. */
export function afterFirstPaint(start: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  // The frame callback runs before that paint; the zero timeout lands after it.
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(start, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}

/** Starts following the session; the answer stops it. */
export function watchSession(onUser: (user: User | null) => void): () => void {
  let auth: Auth | null = null;
  let unsubscribe: (() => void) | null = null;
  let stopped = false;

  const cancelStart = afterFirstPaint(() => {
    loadFirebase()
      .then((firebase) => {
        if (stopped) return;
        auth = firebase.zemoraAuth;
        unsubscribe = firebase.onAuthStateChanged(firebase.zemoraAuth, (reported) => onUser(reported ?? null));
      })
      .catch((error: unknown) => console.error("❌ Sign-in library failed to load:", error));
  });

  const refresh = setInterval(() => {
    const current = auth?.currentUser;
    if (!current) return;
    current.getIdToken(true).catch((error: unknown) => console.error("❌ Auto token refresh failed:", error));
  }, TOKEN_REFRESH_INTERVAL_MS);

  return () => {
    stopped = true;
    cancelStart();
    unsubscribe?.();
    clearInterval(refresh);
  };
}
