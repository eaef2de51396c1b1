// Time rules of the embedded players: when a video that never reports its end is ended anyway,
// and the delays of the start, the poll, the fade and the card measurement.

/** The fade-out of a player before the feed moves on. */
export const FADE_MS = 600;
/** After this the YouTube video counts as started (and is asked to play once more). */
export const YOUTUBE_START_MS = 1800;
export const YOUTUBE_POLL_MS = 1000;
/** The active card is measured this long after the active slide or the slide count changed. */
export const CARD_MEASURE_DELAY_MS = 120;

const seconds = (value: number) => value * 1000;

/** Duration + 10 s when the duration is known and above 10 s, else 5 minutes. */
export function youtubeTimeLimitMs(knownDuration: number): number {
  return knownDuration > 10 ? seconds(knownDuration + 10) : seconds(300);
}

/** A duration reported by the player restarts the limit at that duration + 10 s. */
export function youtubeReportedLimitMs(reportedDuration: number): number {
  return seconds(reportedDuration + 10);
}

/** Duration + 5 s when above 10 s, else 3 minutes. */
export function facebookTimeLimitMs(durationSec: number): number {
  return durationSec > 10 ? seconds(durationSec + 5) : seconds(180);
}

/** Duration + 3 s when above 10 s; a shorter or unknown duration never ends by itself. */
export function tiktokEndTimerMs(durationSec: number): number | null {
  return durationSec > 10 ? seconds(durationSec + 3) : null;
}
