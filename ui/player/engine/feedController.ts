// The feed controller: which slides the feed holds and which one is active. It owns the
// channel tables, the whole playing playlist (the slides hold a prefix of it), the further-
// batch mark, the pending activation of a scrolled-to slide and the last context written to
// storage. Invariant: the feed grows whenever the active slide is among its last three, however
// it became active (a hand scroll, a jump, an advance), unless growth is held back.
import type { Track } from "../../shared/track";
import type { KeyValueStore } from "../../shared/storage";
import { FIRST_BATCH, LATER_BATCH, takeNextBatch } from "./channelQueue";
import { nearFeedEnd, nextIndex } from "./feedRules";
import { createFeedTracking } from "./feedTracking";
import { startPlan, writeLastContext, type LastContext } from "./lastContext";
import { nextPlaylistSlides, PLAYLIST_FIRST_SLIDES, toPlaylistSlide } from "./playlistStart";
import type { RandomSource } from "./shuffle";
import type { PlayerStore } from "./store";
import { DEFAULT_CHANNEL, PLAYLIST_SLUG, type Slide } from "./types";

export const ACTIVATE_DELAY_MS = 80;
export const ADVANCE_SETTLE_MS = 300;

export interface FeedControllerOptions {
  store: PlayerStore;
  storage: KeyValueStore;
  random: RandomSource;
  loadChannelTracks(slug: string): Promise<Track[]>;
  /** Failures in a row hold growth back, so skipping unreachable slides adds none. */
  growthHeld(): boolean;
}

export function createFeedController(options: FeedControllerOptions) {
  const { store, storage, random } = options;
  const channelTables = new Map<string, Track[]>();
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let fullPlaylist: Track[] = [];
  let furtherBatchLoading = false;
  let activateTimer: ReturnType<typeof setTimeout> | null = null;
  let disposed = false;
  const state = () => store.get();

  function later(ms: number, work: () => void) {
    const timer = setTimeout(() => {
      timers.delete(timer);
      if (!disposed) work();
    }, ms);
    timers.add(timer);
    return timer;
  }

  function cancelActivation() {
    if (activateTimer) clearTimeout(activateTimer);
    activateTimer = null;
  }

  const tracking = createFeedTracking({ onVisible, onFeedBox: (feedBox) => store.set({ feedBox }), onResumed });

  /** Makes a slide active (a fresh activation, even for the same slide) and grows the feed. */
  function activate(index: number) {
    store.set((s) => ({ activeIndex: index, playing: true, activation: s.activation + 1 }));
    growIfNearEnd(index);
  }

  function onVisible(index: number) {
    const { activeIndex } = state();
    if (index !== activeIndex) {
      // Each report restarts the wait; the slide that stays visible for 80 ms wins.
      cancelActivation();
      activateTimer = later(ACTIVATE_DELAY_MS, () => {
        activateTimer = null;
        if (index < state().slides.length) activate(index);
      });
      return;
    }
    // The active slide is back in view (a bounce): a pending switch away from it is off.
    cancelActivation();
    store.set({ playing: true });
    growIfNearEnd(index);
  }

  /** A slide scrolled into view while the feed settled is taken up once tracking resumes. */
  function onResumed(shown: number | null) {
    if (shown !== null && shown !== state().activeIndex && shown < state().slides.length) onVisible(shown);
  }

  function growIfNearEnd(index: number) {
    const { slides } = state();
    if (nearFeedEnd(index, slides.length)) extend(slides[index]);
  }

  function extend(slide: Slide | undefined) {
    if (!slide || options.growthHeld()) return;
    if (slide.channelSlug === PLAYLIST_SLUG) {
      const { slides } = state();
      if (furtherBatchLoading || slides.length >= fullPlaylist.length) return;
      store.set({ slides: [...slides, ...nextPlaylistSlides(fullPlaylist, slides.length)] });
      return;
    }
    void loadFurtherBatch(slide.channelSlug);
  }

  async function channelTracks(slug: string): Promise<Track[]> {
    const known = channelTables.get(slug);
    if (known) return known;
    const tracks = await options.loadChannelTracks(slug);
    if (tracks.length > 0) channelTables.set(slug, tracks);
    return tracks;
  }

  async function loadFirstBatch(slug: string) {
    // The old channel's slides go at once, so none of them starts playing at index 0.
    cancelActivation();
    store.set((s) => ({ loading: true, activeIndex: 0, slides: [], activation: s.activation + 1 }));
    tracking.forgetSlides();
    tracking.suspend();
    try {
      const tracks = await channelTracks(slug);
      // A playlist or another channel chosen meanwhile wins.
      if (state().selectedChannelSlug !== slug) {
        if (state().selectedChannelSlug === PLAYLIST_SLUG) store.set({ loading: false });
        tracking.resumeAfter(0);
        return;
      }
      if (tracks.length === 0) {
        store.set({ loading: false, slides: [] });
        tracking.resumeAfter(0);
        return;
      }
      const batch = takeNextBatch(storage, slug, tracks, FIRST_BATCH, random);
      store.set({ slides: batch, activeIndex: 0, loading: false });
      tracking.resetToTop(50, 200);
    } catch {
      store.set({ loading: false });
      tracking.resumeAfter(0);
    }
  }

  async function loadFurtherBatch(slug: string) {
    if (furtherBatchLoading) return;
    furtherBatchLoading = true;
    try {
      const tracks = await channelTracks(slug);
      if (tracks.length === 0 || state().selectedChannelSlug !== slug) return;
      const batch = takeNextBatch(storage, slug, tracks, LATER_BATCH, random);
      store.set({ slides: [...state().slides, ...batch] });
    } catch {
      // The feed simply does not grow this time.
    } finally {
      furtherBatchLoading = false;
    }
  }

  function installPlaylist(order: Track[], name: string) {
    fullPlaylist = order;
    cancelActivation();
    tracking.suspend();
    tracking.forgetSlides();
    store.set((s) => ({
      playlistName: name,
      slides: order.slice(0, PLAYLIST_FIRST_SLIDES).map(toPlaylistSlide),
      selectedChannelSlug: PLAYLIST_SLUG,
      activeIndex: 0,
      activation: s.activation + 1,
      playing: true,
      loading: false,
    }));
    tracking.resetToTop(80, 200);
  }

  /** Moves to slide `index`: a fresh activation, the feed scrolled to it, the feed grown. */
  function goTo(index: number) {
    const count = state().slides.length;
    if (count === 0) return;
    const target = Math.max(0, Math.min(count - 1, index));
    cancelActivation();
    // The next track starts before the scroll asks for a layout of the page.
    activate(target);
    tracking.scrollToSlide(target, "smooth", ADVANCE_SETTLE_MS);
  }

  return {
    tracking,
    goTo,

    /** The slide after the active one (the first after the last). */
    advance() {
      const { activeIndex, slides } = state();
      if (slides.length === 0) return;
      goTo(nextIndex(activeIndex, slides.length));
    },

    channelTracks,

    /** Failures no longer hold growth back: the feed grows if the active slide is near its end. */
    growthReleased() {
      growIfNearEnd(state().activeIndex);
    },

    selectChannel(slug: string, context: LastContext = { type: "channel", slug }) {
      fullPlaylist = [];
      store.set({ selectedChannelSlug: slug, currentTime: 0, duration: 0 });
      writeLastContext(storage, context);
      void loadFirstBatch(slug);
    },

    /** Installs a playlist's order as the feed, and stores it as the last context. */
    playPlaylist(order: Track[], name: string, context: LastContext | null) {
      if (context) writeLastContext(storage, context);
      installPlaylist(order, name);
    },

    /** The start of the engine: the stored playlist, else the stored or default channel. */
    restore(context: LastContext | null) {
      const plan = startPlan(context);
      if (plan.kind === "playlist") {
        fullPlaylist = plan.tracks;
        store.set({
          slides: plan.tracks.slice(0, PLAYLIST_FIRST_SLIDES).map(toPlaylistSlide),
          selectedChannelSlug: PLAYLIST_SLUG,
          loading: false,
        });
        return;
      }
      const slug = plan.slug || DEFAULT_CHANNEL;
      store.set({ selectedChannelSlug: slug });
      void loadFirstBatch(slug);
    },

    dispose() {
      disposed = true;
      cancelActivation();
      for (const timer of timers) clearTimeout(timer);
      tracking.dispose();
    },
  };
}

export type FeedController = ReturnType<typeof createFeedController>;
