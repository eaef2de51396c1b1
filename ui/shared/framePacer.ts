// One clock for the page's endless motion (the spinning record, the rings, the sound bars, the
// spectrum strip): whatever moves is moved on the same ticks, MOTION_FPS a second, so a tick
// costs one drawn frame however many things move. Without a graphics card the web view draws
// every frame in software, and each animation running at the display's own rate cost more than
// the rest of the player together.
//
// It owns the tick timer, the callbacks waiting for the next tick and the one hold (a track
// starting holds the ticks so its media pipeline gets the page's thread; a newer hold replaces
// the one before). Invariant: the timer runs only
// while a callback waits, the page is visible and nothing holds it; the waiting callbacks get
// the first tick after the page shows again or the hold ends.

import { createTimedHold } from "./timedHold";

/** Ticks a second: smooth enough for a record turning once in 10 s and for the strip's bars. */
export const MOTION_FPS = 24;

export interface FramePacerOptions {
  fps?: number;
  now(): number;
  setTimer(work: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  hidden(): boolean;
  /** Calls `listener` whenever the page is shown or hidden; answers the unsubscription. */
  onVisibilityChange(listener: () => void): () => void;
}

export type TickCallback = (now: number) => void;

export interface FramePacer {
  /** Calls `callback` once, on the next tick; answers a cancellation. */
  next(callback: TickCallback): () => void;
  /** Holds the ticks back for at most `maxMs`, in place of any hold before; the answer ends it sooner. */
  hold(maxMs: number): () => void;
  dispose(): void;
}

export function createFramePacer(options: FramePacerOptions): FramePacer {
  const interval = 1000 / (options.fps ?? MOTION_FPS);
  const waiting = new Set<TickCallback>();
  let timer: unknown = null;
  let lastTick = -Infinity;
  const hold = createTimedHold(options, () => schedule());

  function stopTimer() {
    if (timer !== null) options.clearTimer(timer);
    timer = null;
  }

  function schedule() {
    if (timer !== null || waiting.size === 0 || hold.active || options.hidden()) return;
    timer = options.setTimer(tick, Math.max(0, lastTick + interval - options.now()));
  }

  function tick() {
    timer = null;
    if (options.hidden()) return;
    lastTick = options.now();
    const due = [...waiting];
    waiting.clear();
    for (const callback of due) {
      try {
        callback(lastTick);
      } catch {
        // one mover's fault never stops the others
      }
    }
    schedule();
  }

  const stopWatching = options.onVisibilityChange(() => {
    if (options.hidden()) stopTimer();
    else schedule();
  });

  return {
    next(callback) {
      waiting.add(callback);
      schedule();
      return () => {
        waiting.delete(callback);
        if (waiting.size === 0) stopTimer();
      };
    },
    hold(maxMs) {
      stopTimer();
      return hold.start(maxMs);
    },
    dispose() {
      stopTimer();
      waiting.clear();
      hold.end();
      stopWatching();
    },
  };
}

let pagePacer: FramePacer | null = null;

/** The page's one motion clock, made on first use. */
export function pageFramePacer(): FramePacer {
  pagePacer ??= createFramePacer({
    now: () => performance.now(),
    setTimer: (work, ms) => setTimeout(work, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    hidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
    onVisibilityChange(listener) {
      if (typeof document === "undefined") return () => {};
      document.addEventListener("visibilitychange", listener);
      return () => document.removeEventListener("visibilitychange", listener);
    },
  });
  return pagePacer;
}
