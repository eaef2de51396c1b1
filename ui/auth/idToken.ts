import type { Auth } from "firebase/auth";

/** The two ID-token accessors the service clients sign their requests with. */
export interface IdTokenSource {
  requireIdToken(): Promise<string>;
  optionalIdToken(): Promise<string | null>;
  /** The signed-in user's own token, without waiting for the restored session. */
  currentUserIdToken(): Promise<string>;
}

/** Accessors over an auth instance that may still be loading; each waits for it first. */
export function idTokenSource(loadAuth: () => Promise<Auth>): IdTokenSource {
  return {
    async requireIdToken() {
      const auth = await loadAuth();
      await auth.authStateReady();
      const user = auth.currentUser;
      if (!user) throw new Error("Not authenticated");
      return user.getIdToken();
    },
    async optionalIdToken() {
      try {
        const auth = await loadAuth();
        await auth.authStateReady();
        const user = auth.currentUser;
        return user ? await user.getIdToken() : null;
      } catch {
        return null;
      }
    },
    async currentUserIdToken() {
      const user = (await loadAuth()).currentUser;
      if (!user) throw new Error("Not authenticated");
      return user.getIdToken();
    },
  };
}
