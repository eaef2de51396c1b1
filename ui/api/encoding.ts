// The two encodings the service clients use for path and query pieces.

/** Component encoding: every byte but letters, digits and - _ . ! ~ * ' ( ) becomes %XX. */
export function componentEncode(text: string): string {
  return encodeURIComponent(text);
}

/** Form encoding: letters, digits and * - . _ stay, a blank becomes "+", every other byte %XX. */
export function formEncode(text: string): string {
  return encodeURIComponent(text)
    .replace(/[!'()~]/g, (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase())
    .replace(/%20/g, "+");
}

/** Builds "a=1&b=2" from pairs, each name and value form-encoded. */
export function formQuery(pairs: Array<[string, string]>): string {
  return pairs.map(([name, value]) => formEncode(name) + "=" + formEncode(value)).join("&");
}

/** Standard base64 (with "=" padding) of raw bytes. */
export function base64OfBytes(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}
