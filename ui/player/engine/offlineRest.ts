// The page at rest while its sources cannot be reached. It owns the failures counted since the
// last track that played, whether the page rests, and the retry timer. Invariant: while it
// rests, playing is off and `offline` is set in the store (the screen's notice), and the only
// requests are the retries, spaced by a growing wait (at once when the browser reports it is
// online again).
import { retryDelay, shouldRest } from "./restRules";
import type { PlayerStore } from "./store";

export interface OfflineRestOptions {
  store: PlayerStore;
  /** Where the browser raises "online" (the window). */
  events: EventTarget;
  /** The page starts resting: work ahead (preloads, the walk) stops. */
  onRest(): void;
  /** Try the active slide again. */
  onRetry(): void;
}

export function createOfflineRest(options: OfflineRestOptions) {
  const { store } = options;
  const failed = new Set<string>();
  let resting = false;
  let retrying = false;
  let retries = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;

  function clearTimer() {
    if (timer) clearTimeout(timer);
    timer = null;
  }

  function rest() {
    resting = true;
    retrying = false;
    store.set({ playing: false, offline: true });
    options.onRest();
    clearTimer();
    timer = setTimeout(retryNow, retryDelay(retries++));
  }

  function retryNow() {
    if (!resting) return;
    clearTimer();
    resting = false;
    retrying = true;
    failed.clear();
    store.set({ playing: true });
    options.onRetry();
  }

  const onOnline = () => retryNow();
  options.events.addEventListener("online", onOnline);

  return {
    get resting() {
      return resting;
    },

    /** Failures since the last track played hold the feed's growth back (skips add no slides). */
    get holdsGrowth() {
      return resting || failed.size > 0;
    },

    /** A slide's source failed; answers whether the page now rests (else the feed moves on). */
    failed(trackId: string, feedLength: number): boolean {
      failed.add(trackId);
      if (shouldRest(failed.size, feedLength, retrying)) rest();
      return resting;
    },

    /** A track plays: everything is forgiven. */
    succeeded() {
      failed.clear();
      retries = 0;
      retrying = false;
      if (resting) clearTimer();
      resting = false;
      if (store.get().offline) store.set({ offline: false });
    },

    /** The user asked for sound while resting: try now. */
    retryNow,

    dispose() {
      clearTimer();
      options.events.removeEventListener("online", onOnline);
    },
  };
}

export type OfflineRest = ReturnType<typeof createOfflineRest>;
