// The gapless change between the playing audio element and its standby twin, which already
// holds the next track: the standby element is started at volume 0 a lead time before the
// playing one ends, so its media pipeline already runs when the playing one ends and the output
// makes the standby element the playing one at the chosen volume. The lead is learned from the
// measured start latencies (from `play()` until the element's position moves on), and corrected
// by how far into its track the element already was when it took over.
//
// Silent by volume, never through `muted`: the player mutes by volume only, and the output
// unmutes any element the media pipeline reports muted (a muted element is also dropped from the
// desktop's sound menu). The element stays unmuted throughout.
//
// It owns the silent start (which element) and the timer that triggers it. Invariant: at most
// one element runs silently, and only while the playing element plays towards its end (or has
// just reached it); a pause before the end, a seek away from the end or another next track
// stops it, leaving the standby element paused at its start.
import {
  leadInHindsight,
  leadMs,
  PAUSE_GRACE_MS,
  rememberLatency,
  remainingMs,
  silentStartFate,
  startDelayMs,
} from "./handoverRules";

/** Gives up measuring a start that never comes. */
const MEASURE_LIMIT_MS = 5000;
/** How often the position is looked at while a start is measured. */
const MEASURE_POLL_MS = 10;
/** The position counts as moving on past this many seconds. */
const MOVED_S = 0.005;

export function createTrackHandover(now: () => number = () => performance.now()) {
  let latencies: number[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  let graceTimer: ReturnType<typeof setTimeout> | null = null;
  let silent: HTMLMediaElement | null = null;
  /** The lead the running silent start was made with. */
  let usedLead = 0;
  let stopMeasure: (() => void) | null = null;

  function clearTimer() {
    if (timer) clearTimeout(timer);
    timer = null;
    if (graceTimer) clearTimeout(graceTimer);
    graceTimer = null;
  }

  /**
   * Learns the time from `play()` until the element's position moves on. "playing" alone can
   * come as soon as enough is buffered, before the media pipeline runs: the start counts when
   * the position moves on from where "playing" found it.
   */
  function measureStart(element: HTMLMediaElement) {
    stopMeasure?.();
    const at = now();
    let from = 0;
    let poll: ReturnType<typeof setTimeout> | null = null;
    const done = () => {
      clearTimeout(limit);
      if (poll) clearTimeout(poll);
      element.removeEventListener("playing", onPlaying);
      if (stopMeasure === done) stopMeasure = null;
    };
    const look = () => {
      poll = null;
      if (element.paused) return done();
      if (element.currentTime > from + MOVED_S) {
        latencies = rememberLatency(latencies, now() - at);
        return done();
      }
      poll = setTimeout(look, MEASURE_POLL_MS);
    };
    const onPlaying = () => {
      element.removeEventListener("playing", onPlaying);
      from = element.currentTime;
      look();
    };
    const limit = setTimeout(done, MEASURE_LIMIT_MS);
    stopMeasure = done;
    element.addEventListener("playing", onPlaying);
  }

  function startSilently(playing: HTMLMediaElement, next: HTMLMediaElement) {
    timer = null;
    if (playing.paused || next.error || !next.getAttribute("src")) return;
    silent = next;
    usedLead = leadMs(latencies);
    next.muted = false;
    next.volume = 0;
    measureStart(next);
    next.play()?.catch(() => {
      if (silent === next) stop();
    });
  }

  /** A pause short of the end: the user's pause stops the silent start, a late end does not. */
  function judgeLater(playing: HTMLMediaElement) {
    if (graceTimer) return;
    graceTimer = setTimeout(() => {
      graceTimer = null;
      if (silent && playing.paused && !playing.ended) stop();
    }, PAUSE_GRACE_MS);
  }

  function stop() {
    clearTimer();
    const element = silent;
    silent = null;
    if (!element) return;
    stopMeasure?.();
    element.pause();
    try {
      element.currentTime = 0;
    } catch {
      // not seekable yet: it has not moved either
    }
  }

  return {
    /**
     * Looks at the playing element (on each of its time updates): arms the silent start of
     * `next` when the end is near, and stops one that is no longer due.
     */
    watch(playing: HTMLMediaElement, next: HTMLMediaElement | null) {
      const lead = leadMs(latencies);
      const left = remainingMs(playing.duration, playing.currentTime, playing.playbackRate);
      const atEnd = playing.ended;
      if (silent) {
        const fate = silentStartFate({ sameNext: silent === next, paused: playing.paused, atEnd, leftMs: left, lead });
        if (fate === "stop") stop();
        if (fate === "recheck") judgeLater(playing);
        return;
      }
      if (atEnd) return;
      clearTimer();
      if (!next || playing.paused) return;
      const delay = startDelayMs(left, lead);
      if (delay !== null) timer = setTimeout(() => startSilently(playing, next), delay);
    },

    /** The playing element paused: unless at its end, the next track must not run ahead. */
    paused(playing: HTMLMediaElement) {
      if (playing.ended) return;
      if (silent) judgeLater(playing);
      else clearTimer();
    },

    /**
     * The output makes `element` the playing one: true when it already runs from a silent start
     * (its volume is the caller's to give).
     */
    take(element: HTMLMediaElement): boolean {
      clearTimer();
      const running = silent;
      silent = null;
      if (running && running !== element) {
        silent = running;
        stop();
        return false;
      }
      const runs = running === element && !element.paused;
      if (runs && element.currentTime > MOVED_S) {
        // It moved on before it was heard: what it ran ahead says how much earlier than the
        // reported end it needed to start (the start measure in progress, if any, is moot).
        stopMeasure?.();
        latencies = rememberLatency(latencies, leadInHindsight(usedLead, element.currentTime));
      }
      return runs;
    },

    /** The standby element is emptied or given another track, or the output is cleared. */
    cancel: stop,

    /** The element running silently, if any. */
    get silentElement(): HTMLMediaElement | null {
      return silent;
    },

    /** How long before the end the next element is started now. */
    get leadMs(): number {
      return leadMs(latencies);
    },

    dispose() {
      clearTimer();
      stopMeasure?.();
      silent = null;
    },
  };
}

export type TrackHandover = ReturnType<typeof createTrackHandover>;
