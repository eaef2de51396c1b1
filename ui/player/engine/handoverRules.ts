// Rules of the gapless track change: the next track's element is started silently a lead time
// before the playing one ends, so its media pipeline already runs when it must be heard. The
// lead is learned from the previous changes: how long the element took to start, and how far
// into its track it already was when it took over (an end reported late, on a busy machine,
// makes it run ahead, and the head of the next track would be lost unheard).

/** Lead before anything was measured. */
export const FIRST_LEAD_MS = 400;
/** Added to the typical recent start, so a slightly slower start is still in time. */
export const LEAD_MARGIN_MS = 40;
export const MIN_LEAD_MS = 80;
export const MAX_LEAD_MS = 1500;
/** How many recent starts the lead is learned from. */
export const LEAD_SAMPLES = 8;
/** A timer is armed when the start is due within this time (the next timeupdate may be late). */
export const ARM_WITHIN_MS = 600;
/** A silent start survives this much more time left than the lead (time updates come late). */
export const STOP_SLACK_MS = 250;

/**
 * The leads (ms) that would have had recent changes exactly in time, newest last, at most
 * LEAD_SAMPLES. Negative ones (an end reported later than any lead could cover) count as 0.
 */
export function rememberLatency(samples: readonly number[], latencyMs: number): number[] {
  if (!Number.isFinite(latencyMs)) return [...samples];
  return [...samples, Math.max(0, latencyMs)].slice(-LEAD_SAMPLES);
}

/**
 * The lead that would have been in time for a silent start that was `aheadS` seconds into its
 * track when it took over, started `usedLeadMs` before the predicted end.
 */
export function leadInHindsight(usedLeadMs: number, aheadS: number): number {
  return usedLeadMs - aheadS * 1000;
}

/**
 * How long before the end the next element is started: the median of the recent leads that
 * would have been in time, plus a margin. The median, not the slowest: a start too early loses
 * the head of the next track as surely as a late one leaves a gap.
 */
export function leadMs(samples: readonly number[]): number {
  if (samples.length === 0) return FIRST_LEAD_MS;
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return Math.min(MAX_LEAD_MS, Math.max(MIN_LEAD_MS, Math.round(median + LEAD_MARGIN_MS)));
}

/**
 * Milliseconds from now until the silent start of the next element, or null when the time is
 * not known or not near: `remainingMs` is what is left of the playing track at its rate.
 */
export function startDelayMs(remainingMs: number, lead: number): number | null {
  if (!Number.isFinite(remainingMs) || remainingMs <= 0) return null;
  const delay = remainingMs - lead;
  if (delay > ARM_WITHIN_MS) return null;
  return Math.max(0, Math.round(delay));
}

/** What is left of a playing element, in milliseconds of wall time. */
export function remainingMs(duration: number, currentTime: number, playbackRate: number): number {
  if (!Number.isFinite(duration) || duration <= 0 || !(playbackRate > 0)) return NaN;
  return ((duration - currentTime) / playbackRate) * 1000;
}

export interface SilentRunView {
  /** The standby element still holds the next track the silent start was made for. */
  sameNext: boolean;
  /** The playing element is paused. */
  paused: boolean;
  /** The playing element has reached its end (its pause there is the end, not the user's). */
  atEnd: boolean;
  /** What is left of the playing track (ms of wall time, NaN when unknown). */
  leftMs: number;
  lead: number;
}

/**
 * A pause that is not (yet) an end is judged after this time: the media pipeline can report the
 * element paused, before `ended` and with the time still short of the end, when a seek lands on
 * the end.
 */
export const PAUSE_GRACE_MS = 400;

/**
 * What becomes of a silent start: it stops when the next track changed or the playing element
 * was sent back from its end (more left than the lead allows for); a pause short of the end is
 * judged again after PAUSE_GRACE_MS (the user's pause stops it, an end reported late does not).
 */
export function silentStartFate(view: SilentRunView): "keep" | "stop" | "recheck" {
  if (!view.sameNext) return "stop";
  if (view.atEnd) return "keep";
  if (view.paused) return "recheck";
  return view.leftMs <= view.lead + STOP_SLACK_MS ? "keep" : "stop";
}
