import type { TokenSource } from "../../api/tokenSource";

/** A stand-in session: signed in with `token`, or nobody when token is null. */
export function fakeTokens(token: string | null): TokenSource {
  return {
    async requireIdToken() {
      if (token === null) throw new Error("Not authenticated");
      return token;
    },
    async optionalIdToken() {
      return token;
    },
    async currentUserIdToken() {
      if (token === null) throw new Error("Not authenticated");
      return token;
    },
  };
}
