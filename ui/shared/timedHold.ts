// A hold that ends when released or when its longest wait has passed, whichever comes first. A
// newer hold replaces the one before: only the latest one's release or limit ends it. The
// screen's redraws and the motion clock are each held this way while a track starts.
//
// It owns the timer of the hold that lasts. Invariant: `onEnd` is called once per hold that
// ends while it is the latest, never for a replaced one.

export interface HoldTimers {
  setTimer(work: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export interface TimedHold {
  /** True while a hold lasts. */
  readonly active: boolean;
  /** Holds for at most `maxMs`, in place of any hold before; the answer ends it sooner. */
  start(maxMs: number): () => void;
  /** Ends the hold that lasts, if any (`onEnd` is called). */
  end(): void;
}

export function createTimedHold(timers: HoldTimers, onEnd: () => void): TimedHold {
  let held: unknown = null; // the timer of the hold that lasts, or null

  function end(timer: unknown) {
    if (held === null || held !== timer) return;
    timers.clearTimer(timer);
    held = null;
    onEnd();
  }

  return {
    get active() {
      return held !== null;
    },
    start(maxMs) {
      if (held !== null) timers.clearTimer(held);
      const timer: unknown = timers.setTimer(() => end(timer), maxMs);
      held = timer;
      return () => end(timer);
    },
    end() {
      end(held);
    },
  };
}
