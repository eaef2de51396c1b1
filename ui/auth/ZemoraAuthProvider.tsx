import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { onAuthStateChanged, signOut as firebaseSignOut, type User } from "firebase/auth";
import { googleProvider, zemoraAuth } from "./firebase";
import { SessionContext, type ZemoraSession } from "./sessionContext";
import { runSignIn } from "./signInFlow";

/** The ID token is refreshed well before its hour runs out. */
export const TOKEN_REFRESH_INTERVAL_MS = 3_000_000;

export function ZemoraAuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<User | null>(null);
  const [isLoading, setIsLoading] = useState(false);
  const loadingRef = useRef(false);

  const setLoading = useCallback((loading: boolean) => {
    loadingRef.current = loading;
    setIsLoading(loading);
  }, []);

  useEffect(() => {
    const unsubscribe = onAuthStateChanged(zemoraAuth, (reported) => setUser(reported ?? null));
    const refresh = setInterval(() => {
      const current = zemoraAuth.currentUser;
      if (!current) return;
      current.getIdToken(true).catch((error: unknown) => console.error("❌ Auto token refresh failed:", error));
    }, TOKEN_REFRESH_INTERVAL_MS);
    return () => {
      unsubscribe();
      clearInterval(refresh);
    };
  }, []);

  const signIn = useCallback(
    () =>
      runSignIn(zemoraAuth, googleProvider, {
        setLoading,
        isLoading: () => loadingRef.current,
        setUser,
        alert: (text) => window.alert(text),
        setTimer: (callback, ms) => void setTimeout(callback, ms),
      }),
    [setLoading],
  );

  const signOut = useCallback(async () => {
    setLoading(true);
    try {
      await firebaseSignOut(zemoraAuth);
      setUser(null);
    } catch (error) {
      console.error("Sign out failed:", error);
    } finally {
      setLoading(false);
    }
  }, [setLoading]);

  const session = useMemo<ZemoraSession>(
    () => ({ user, isLoading, signIn, signOut }),
    [user, isLoading, signIn, signOut],
  );
  return <SessionContext.Provider value={session}>{children}</SessionContext.Provider>;
}
