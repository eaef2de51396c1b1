// The accessors bound to the page's auth instance, which they load on first use.
import { loadAuth } from "./firebase";
import { idTokenSource } from "./idToken";

export const tokens = idTokenSource(loadAuth);
export const requireIdToken = tokens.requireIdToken;
export const optionalIdToken = tokens.optionalIdToken;
