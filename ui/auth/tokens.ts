// The accessors bound to the page's auth instance.
import { zemoraAuth } from "./firebase";
import { idTokenSource } from "./idToken";

export const tokens = idTokenSource(zemoraAuth);
export const requireIdToken = tokens.requireIdToken;
export const optionalIdToken = tokens.optionalIdToken;
