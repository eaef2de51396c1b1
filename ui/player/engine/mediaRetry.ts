// WebKit's media stack sometimes fails to read a blob-URL source of about 1 MB or more
// (MediaError 4 before any metadata); setting the same URL again recovers. A source that fails
// the same way three times more is taken as really broken.

export const MEDIA_ERR_SRC_NOT_SUPPORTED = 4;
export const SOURCE_RETRIES = 3;

export interface SourceAttempt {
  /** Retries already spent on the current source. */
  retries: number;
  /** Metadata arrived: later errors are real. */
  metadataLoaded: boolean;
}

export function freshAttempt(): SourceAttempt {
  return { retries: 0, metadataLoaded: false };
}

/** Whether a media error is retried with the same source rather than skipping the track. */
export function shouldRetry(code: number | undefined, attempt: SourceAttempt): boolean {
  return code === MEDIA_ERR_SRC_NOT_SUPPORTED && !attempt.metadataLoaded && attempt.retries < SOURCE_RETRIES;
}
