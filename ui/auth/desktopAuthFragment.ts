// Reads the URL fragment the host writes after the browser sign-in.

export type DesktopAuthOutcome =
  | { kind: "empty" }
  | { kind: "error"; message: string; email: string }
  | { kind: "tokens"; idToken: string; accessToken: string; email: string };

export const MISSING_TOKENS = "Missing id_token or access_token in URL hash";

function decodeSecondTime(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    // A "%" without two hex digits cannot be decoded again; the once-decoded text is shown.
    return value;
  }
}

/** `hash` is location.hash, with or without its "#". */
export function parseDesktopAuthFragment(hash: string): DesktopAuthOutcome {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  if (fragment === "") return { kind: "empty" };
  // URLSearchParams reads form encoding: "&" pairs, "+" blanks, percent escapes; get() takes the first.
  const params = new URLSearchParams(fragment);
  const email = params.get("email") ?? "";
  const error = params.get("error");
  if (error !== null && error !== "") return { kind: "error", message: decodeSecondTime(error), email };
  const idToken = params.get("id_token") ?? "";
  const accessToken = params.get("access_token") ?? "";
  if (idToken === "" || accessToken === "") return { kind: "error", message: MISSING_TOKENS, email };
  return { kind: "tokens", idToken, accessToken, email };
}
