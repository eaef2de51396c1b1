import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { User } from "firebase/auth";
import { loadFirebase } from "./firebase";
import { SessionContext, type ZemoraSession } from "./sessionContext";
import { watchSession } from "./sessionWatch";
import { runSignIn } from "./signInFlow";

// Firebase's popup, loaded on demand when the session module is not there yet.
async function popupSignIn() {
  const firebase = await loadFirebase();
  return firebase.signInWithPopup(firebase.zemoraAuth, firebase.googleProvider);
}

export function ZemoraAuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<User | null>(null);
  const [isLoading, setIsLoading] = useState(false);
  const loadingRef = useRef(false);

  const setLoading = useCallback((loading: boolean) => {
    loadingRef.current = loading;
    setIsLoading(loading);
  }, []);

  useEffect(() => watchSession(setUser), []);

  const signIn = useCallback(
    () =>
      runSignIn(popupSignIn, {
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
      const firebase = await loadFirebase();
      await firebase.signOut(firebase.zemoraAuth);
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
