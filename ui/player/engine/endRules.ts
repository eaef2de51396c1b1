// When a track counts as played to its end although its element never reported the end. The
// web view's media pipeline can stop a track a little short of the duration it announced
// without an `ended` event: the element stays "playing" at a time that no longer moves, or
// pauses by itself. The feed would stand still; near the end such a stop is the end.

/** How close to the announced duration a stop counts as the end, in seconds. */
export const END_MARGIN_S = 3;
/** How long the time must stand still near the end before the stop counts, in milliseconds. */
export const END_STILL_MS = 2000;

export interface EndLook {
  /** The person wants sound: a pause of their own is never an end. */
  wanted: boolean;
  currentTime: number;
  duration: number;
  paused: boolean;
  /** The time moved since the previous look. */
  moved: boolean;
}

/** True when the element is close enough to its end to be watched. */
export function nearEnd(currentTime: number, duration: number): boolean {
  return Number.isFinite(duration) && duration > 0 && currentTime > 0 && duration - currentTime <= END_MARGIN_S;
}

/** The element stopped (paused by itself, or its time stood still) close to its end. */
export function stoppedAtEnd(look: EndLook): boolean {
  if (!look.wanted || !nearEnd(look.currentTime, look.duration)) return false;
  return look.paused || !look.moved;
}
