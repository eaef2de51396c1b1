// The text a notice shows for a failure: the error's own message, else the operation's
// fallback. Host commands fail with bare strings, which carry no message and so show the
// fallback.
export function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== "" ? error.message : fallback;
}
