// When the spectrum strip paints: at most about 30 frames a second, only when a bar's height
// changes by a whole pixel, and, once every bar has rested at zero for a while (a paused or
// silent track), by a slow check instead of every motion tick, so a quiet strip costs next
// to nothing.

/** Shortest time between two paints. */
export const MIN_PAINT_MS = 33;
/** How long every bar must stay at zero before the strip only checks now and then. */
export const QUIET_AFTER_MS = 400;
/** Time between two checks of a quiet strip. */
export const QUIET_CHECK_MS = 250;

export interface PaceState {
  /** When the strip last painted (ms), or -Infinity before the first paint. */
  lastPaint: number;
  /** The bar heights last painted, in whole pixels. */
  painted: readonly number[];
  /** Since when every bar has been zero, or null while some bar shows. */
  quietSince: number | null;
}

export interface PaceDecision {
  /** Paint these heights now. */
  paint: boolean;
  /** How to wait for the next look: the next motion tick, or a timer of QUIET_CHECK_MS. */
  next: "frame" | "timer";
  state: PaceState;
}

export const initialPace = (): PaceState => ({ lastPaint: -Infinity, painted: [], quietSince: null });

const sameHeights = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((h, i) => h === b[i]);

/** Decides one look at the analyser: `heights` are the bars' heights now, in whole pixels. */
export function pace(state: PaceState, now: number, heights: readonly number[]): PaceDecision {
  const silent = heights.every((h) => h <= 0);
  const quietSince = silent ? (state.quietSince ?? now) : null;
  const next = quietSince !== null && now - quietSince >= QUIET_AFTER_MS ? "timer" : "frame";
  const due = now - state.lastPaint >= MIN_PAINT_MS;
  const paint = due && !sameHeights(heights, state.painted);
  return {
    paint,
    next,
    state: paint ? { lastPaint: now, painted: [...heights], quietSince } : { ...state, quietSince },
  };
}
