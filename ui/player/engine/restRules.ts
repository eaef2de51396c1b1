// When the page stops trying to reach sources it cannot reach, and how long it waits before
// trying again.

export const REST_FIRST_RETRY_MS = 5000;
export const REST_MAX_RETRY_MS = 120_000;

/** The wait before retry number `retries` (0 first): 5 s, doubling, at most 2 minutes. */
export function retryDelay(retries: number): number {
  const steps = Math.max(0, Math.min(retries, 16));
  return Math.min(REST_MAX_RETRY_MS, REST_FIRST_RETRY_MS * 2 ** steps);
}

/**
 * One round of failures across the feed: every slide of it failed since the last track that
 * played (or, while retrying, any failure at all).
 */
export function shouldRest(failedSlides: number, feedLength: number, retrying: boolean): boolean {
  if (retrying) return failedSlides > 0;
  return feedLength > 0 && failedSlides >= feedLength;
}
