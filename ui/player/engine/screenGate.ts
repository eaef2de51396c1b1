// The screen's view of the player store, whose redraws can be held back for a moment.
//
// In the web view a media element only starts to load its source in a task after the one that
// gave it, and its pipeline then needs the page's thread to read a blob. A click that starts a
// track from memory also replaces the whole feed, and React redraws it in that same task, so
// the sound waited for the redraw (about 30 ms) before its pipeline even began. While a hold
// lasts, the screen's subscribers hear nothing; once it ends they hear one change and draw the
// latest state. The engine and everything else outside the screen keep the store itself.
//
// It owns the screen's subscribers and the one hold. A newer hold replaces the one before: the
// screen waits for the track starting now, never for one a later click has replaced (whose
// sound may never come). Invariant: a change heard during a hold is passed on once, when the
// hold ends (released, or its longest wait passed).
import type { Store } from "../../shared/store";
import { createTimedHold, type HoldTimers } from "../../shared/timedHold";

export interface ScreenGate<T extends object> {
  /** The store as the screen reads it: the same state, its changes held back during a hold. */
  view: Store<T>;
  /** Holds the screen's redraws for at most `maxMs`, in place of any hold before; the answer ends it sooner. */
  hold(maxMs: number): () => void;
  /** Ends the hold and stops listening to the store. */
  dispose(): void;
}

const realTimers: HoldTimers = {
  setTimer: (work, ms) => setTimeout(work, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export function createScreenGate<T extends object>(store: Store<T>, timers: HoldTimers = realTimers): ScreenGate<T> {
  const listeners = new Set<() => void>();
  let missed = false;

  function tell() {
    for (const listener of [...listeners]) listener();
  }

  const held = createTimedHold(timers, () => {
    if (!missed) return;
    missed = false;
    tell();
  });

  const stopListening = store.subscribe(() => {
    if (held.active) missed = true;
    else tell();
  });

  return {
    view: {
      get: store.get,
      set: store.set,
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    },
    hold: (maxMs) => held.start(maxMs),
    dispose() {
      held.end();
      stopListening();
    },
  };
}
