// The play run: plays the active slide. Each activation starts a run that clears the output at
// once (before anything is awaited), resolves the slide's source (memory, database, host or
// network, with progress), hands it to the output and looks ahead (the standby element, the
// next two slides, the background walk over the feed). It owns the current run, the pending
// fade-in and the walk; a newer run cancels the older one, whose late results are discarded.
// Failures go to the offline rest, which decides between skipping and resting.
import type { AudioCache } from "./audioCache";
import { objectUrlSource, openThen, type ElementSource, type OpenBlob } from "./blobSources";
import { createAudioSources, PRELOAD_AHEAD } from "./audioSources";
import type { Fetcher } from "./download";
import type { MediaOutput } from "./mediaOutput";
import type { OfflineRest } from "./offlineRest";
import { sourceKind } from "./sourceKind";
import type { PlayerStore } from "./store";
import type { Slide } from "./types";

export const PROGRESS_DONE_MS = 600;

export interface PlayRunOptions {
  store: PlayerStore;
  cache: AudioCache;
  fetch: Fetcher;
  output: MediaOutput;
  rest: OfflineRest;
  /** The element address for a file on disk (the host's media route). */
  videoSource(assetUrl: string): Promise<string>;
  /** Holds the screen's redraws; the answer, given the track loaded, ends it once that plays. */
  holdScreen?(): (trackId: string | undefined) => void;
  /** How a blob becomes the element's source (object URLs when not given). */
  openBlob?: OpenBlob;
}

interface Run {
  abort: AbortController;
}

export function createPlayRun(options: PlayRunOptions) {
  const { store, cache, output, rest } = options;
  const openBlob = options.openBlob ?? objectUrlSource;
  const sources = createAudioSources({ cache, fetch: options.fetch });
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let run: Run | null = null;
  let walk: AbortController | null = null;
  let pendingFadeIn = false;
  let disposed = false;
  const state = () => store.get();
  const activeSlide = (): Slide | undefined => state().slides[state().activeIndex];

  function later(ms: number, work: () => void) {
    const timer = setTimeout(() => {
      timers.delete(timer);
      if (!disposed) work();
    }, ms);
    timers.add(timer);
  }

  function cancel() {
    if (!run) return;
    run.abort.abort();
    run = null;
    if (state().downloadProgress !== null) store.set({ downloadProgress: null });
  }

  /** Keeps the active slide and the next two in the memory cache while they matter. */
  function pinAhead() {
    const { slides, activeIndex } = state();
    cache.pin(slides.slice(activeIndex, activeIndex + 1 + PRELOAD_AHEAD).map((slide) => slide.id));
  }

  /** Starts the held track when the user wants sound; a pending fade-in is used up here. */
  function startHeld() {
    if (!state().playing) return;
    const fade = pendingFadeIn;
    pendingFadeIn = false;
    output.start(fade);
  }

  function lookAhead() {
    if (rest.resting) return;
    const { slides, activeIndex } = state();
    sources.preload(slides.slice(activeIndex + 1, activeIndex + 1 + PRELOAD_AHEAD));
  }

  async function playActive() {
    cancel();
    const current: Run = { abort: new AbortController() };
    run = current;
    const cancelled = () => run !== current || disposed;
    const slide = activeSlide();
    pinAhead();
    const kind = sourceKind(slide);

    // A track prepared in the standby element takes over without a gap.
    if (slide && (kind === "web" || kind === "asset") && output.takeStandby(slide.id)) {
      startHeld();
      lookAhead();
      return;
    }
    // Nothing of the previous slide may answer from here on.
    output.clear();
    if (!slide || kind === "none") return;

    if (kind === "video-site") {
      store.set({ currentTime: 0, duration: slide.durationSec || 0 });
      return;
    }

    if (kind === "local-video") {
      output.enterVideoMode();
      const source = await options.videoSource(slide.audioUrl);
      if (cancelled()) return;
      output.loadVideo(slide.id, source);
      startHeld();
      return;
    }

    store.set({ currentTime: 0, duration: 0 });
    // A track already in memory starts within this same task, before the screen redraws.
    const remembered = cache.getMemory(slide.id);
    const found =
      (kind === "web" || kind === "asset" ? remembered : undefined) ??
      (await sources.resolve(slide, {
        signal: current.abort.signal,
        onDownloadStart: () => !cancelled() && store.set({ downloadProgress: 0 }),
        onProgress: (percent) => !cancelled() && store.set({ downloadProgress: percent }),
      }));
    if (cancelled()) return;
    if (found === "silent") return;
    if (found) {
      startBlob(slide, found, current);
      return;
    }
    if (state().downloadProgress !== null) store.set({ downloadProgress: null });
    let source = slide.audioUrl;
    if (kind === "asset") {
      source = await options.videoSource(slide.audioUrl);
      if (cancelled()) return;
    }
    output.loadAudio(slide.id, source, null);
    startHeld();
    lookAhead();
    if (kind === "web" && !rest.holdsGrowth) sources.cacheStreamed(slide);
  }

  function startBlob(slide: Slide, found: Blob, current: Run) {
    // The blob starts before the screen redraws, its end of progress included (see screenGate).
    const screenWaitsFor = options.holdScreen?.();
    if (state().downloadProgress !== null) {
      store.set({ downloadProgress: 100 });
      later(PROGRESS_DONE_MS, () => run === current && store.set({ downloadProgress: null }));
    }
    const load = (source: ElementSource) => {
      if (run !== current || disposed) {
        source.release();
        screenWaitsFor?.(undefined);
        return;
      }
      try {
        output.loadAudio(slide.id, source.url, source);
        startHeld();
        lookAhead();
      } finally {
        screenWaitsFor?.(slide.id);
      }
    };
    openThen(openBlob, found, load);
  }

  return {
    playActive,
    pinAhead,

    /** The next audio start fades in (a video that ended by itself hands over to music). */
    requestFadeIn() {
      pendingFadeIn = true;
    },

    /** Loads the next slide into the standby element when its audio is already in memory. */
    prepareStandby() {
      const { slides, activeIndex } = state();
      const next = slides[activeIndex + 1];
      const kind = sourceKind(next);
      const ready = next && (kind === "web" || kind === "asset");
      output.prepareStandby(ready ? next.id : null, ready ? cache.getMemory(next.id) : undefined);
    },

    /** Walks the feed in the background, filling the caches (restarted when the feed changes). */
    restartWalk() {
      walk?.abort();
      walk = null;
      if (rest.resting) return;
      walk = new AbortController();
      void sources.walk(state().slides, walk.signal);
    },

    stopWalk() {
      walk?.abort();
      walk = null;
    },

    dispose() {
      disposed = true;
      cancel();
      walk?.abort();
      for (const timer of timers) clearTimeout(timer);
    },
  };
}

export type PlayRun = ReturnType<typeof createPlayRun>;
