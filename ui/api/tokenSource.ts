/** Where the service clients take ID tokens from (the sign-in session, or a test's stand-in). */
export interface TokenSource {
  /** Fails with "Not authenticated" when nobody is signed in. */
  requireIdToken(): Promise<string>;
  /** null when nobody is signed in or anything fails. */
  optionalIdToken(): Promise<string | null>;
  /** The signed-in user's own token. */
  currentUserIdToken(): Promise<string>;
}
