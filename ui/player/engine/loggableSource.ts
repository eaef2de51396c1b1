// What of a media source may go to the console: the host's media route carries a per-launch
// secret in its path (and the host prints the page's console), so that part is replaced.

const SECRET_SEGMENT = /\/[0-9a-f]{32,}(?=\/|$)/gi;

/** The first 80 characters of `source`, with long hexadecimal path segments replaced by "/…". */
export function loggableSource(source: string): string {
  return source.replace(SECRET_SEGMENT, "/…").slice(0, 80);
}
