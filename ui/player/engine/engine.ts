// The playback engine: the thin layer of actions over its four owners. The feed controller
// decides which slides the feed holds and which is active; the play run plays the active slide
// through the media output, which owns the elements; the offline rest decides when the page
// stops trying sources it cannot reach. The engine reacts to its own store, so the screen only
// changes state through the actions and draws what the store holds.
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import type { AudioCache } from "./audioCache";
import type { OpenBlob } from "./blobSources";
import type { Fetcher } from "./download";
import { ADVANCE_SETTLE_MS as SETTLE, ACTIVATE_DELAY_MS as ACTIVATE, createFeedController } from "./feedController";
import { shareText } from "./feedRules";
import { readLastContext } from "./lastContext";
import { createMediaOutput } from "./mediaOutput";
import { createMediaSessionSync } from "./mediaSession";
import { createOfflineRest } from "./offlineRest";
import { LAST_CONTEXT_TRACKS, playlistOrder } from "./playlistStart";
import { createPlaylistSync, type PlaylistService } from "./playlistSync";
import { createPlayRun, PROGRESS_DONE_MS as PROGRESS_DONE } from "./playRun";
import { readLikes, readShuffle, writeLikes, writeShuffle } from "./playerSettings";
import { createScreenGate } from "./screenGate";
import type { RandomSource } from "./shuffle";
import { sourceKind } from "./sourceKind";
import type { KeyValueStore } from "../../shared/storage";
import type { PlayerStore } from "./store";
import { PLAYLIST_SLUG, type PlayerActions, type PlayerVideoHooks, type Slide, type View } from "./types";

/** A 48-byte silent WAV: playing it inside a gesture unlocks later sound. */
export const SILENT_WAV =
  "data:audio/wav;base64,UklGRigAAABXQVZFZm10IBIAAAABAAEARKwAAIhYAQACABAAAABkYXRhAgAAAAEA";

export const ACTIVATE_DELAY_MS = ACTIVATE;
export const ADVANCE_SETTLE_MS = SETTLE;
export const PROGRESS_DONE_MS = PROGRESS_DONE;

/** The longest the screen waits for a clicked track's element to take up its source. */
export const SCREEN_HOLD_MS = 120;

/** Ends `release` once the element has taken up its source or given up on it. */
function releaseWhenTakenUp(element: HTMLMediaElement | null, release: () => void) {
  if (!element) return release();
  const events = ["playing", "error"];
  const done = () => {
    for (const type of events) element.removeEventListener(type, done);
    release();
  };
  for (const type of events) element.addEventListener(type, done);
}

export interface EngineDeps {
  store: PlayerStore;
  audio: HTMLAudioElement;
  /** A second audio element that loads the next track ahead, so the change has no gap. */
  standbyAudio?: HTMLAudioElement;
  /** A third, empty one a new track loads into while the one that played is emptied later. */
  spareAudio?: HTMLAudioElement;
  video: HTMLVideoElement;
  storage: KeyValueStore;
  cache: AudioCache;
  fetch: Fetcher;
  loadChannelTracks(slug: string): Promise<Track[]>;
  playlists: PlaylistService;
  /** Where "music-playlists-updated" and "online" are raised (the window). */
  events: EventTarget;
  /** The element address for a video file on disk (the host's media route). */
  videoSource(assetUrl: string): Promise<string>;
  /** How audio held in memory becomes an element's source (object URLs when not given). */
  openBlob?: OpenBlob;
  /** Resumes the shared audio context when it is not running. */
  resumeAudioContext(): void;
  /** Holds the page's motion clock for at most `maxMs`; the answer ends the hold sooner. */
  holdMotion?(maxMs: number): () => void;
  mediaSession?: MediaSession | null;
  random?: RandomSource;
  location?: () => string;
  navigator?: Pick<Navigator, "share" | "clipboard"> | null;
  warn?: (...args: unknown[]) => void;
}

export function createPlayerEngine(deps: EngineDeps) {
  const { store, storage } = deps;
  const random = deps.random ?? Math.random;
  const warn = deps.warn ?? ((...args: unknown[]) => console.warn(...args));
  const cleanups: (() => void)[] = [];
  // The screen reads the store through the gate, so a click's redraw can wait for its sound.
  const screen = createScreenGate(store);
  const stopVideoListeners = new Set<() => void>();
  const facebookStarters = new Set<(slide: Slide) => void>();
  const state = () => store.get();
  const activeSlide = (): Slide | undefined => state().slides[state().activeIndex];
  const isActive = (trackId: string) => activeSlide()?.id === trackId;

  const rest = createOfflineRest({
    store,
    events: deps.events,
    onRest: () => playRun.stopWalk(),
    onRetry: () => {
      void playRun.playActive();
      playRun.restartWalk();
    },
  });

  const feed = createFeedController({
    store,
    storage,
    random,
    loadChannelTracks: deps.loadChannelTracks,
    growthHeld: () => rest.holdsGrowth,
  });

  const output = createMediaOutput({
    store,
    audio: deps.audio,
    standbyAudio: deps.standbyAudio,
    spareAudio: deps.spareAudio,
    video: deps.video,
    resumeAudioContext: deps.resumeAudioContext,
    warn,
    openBlob: deps.openBlob,
    onEnded(trackId) {
      if (!isActive(trackId)) return;
      deps.playlists.reportPlayed(trackId);
      feed.advance();
    },
    onFailed(trackId) {
      if (!isActive(trackId)) return;
      if (!rest.failed(trackId, state().slides.length)) feed.advance();
    },
    onStarted(trackId) {
      if (!isActive(trackId)) return;
      rest.succeeded();
      // Growth held back by the skips before this track is due now.
      feed.growthReleased();
    },
    onTimeUpdate: () => playRun.prepareStandby(),
  });

  const playRun = createPlayRun({
    store,
    cache: deps.cache,
    fetch: deps.fetch,
    output,
    rest,
    videoSource: deps.videoSource,
    holdScreen,
    openBlob: deps.openBlob,
  });

  function stopAllVideos() {
    for (const stop of stopVideoListeners) stop();
  }

  const playlistSync = createPlaylistSync({
    store,
    service: deps.playlists,
    events: deps.events,
    onFirstPlaylist(playlist: Playlist) {
      if (state().selectedChannelSlug === PLAYLIST_SLUG) return;
      const tracks = playlist.tracks ?? [];
      if (tracks.length === 0) return;
      feed.playPlaylist(tracks, playlist.name, {
        type: "playlist",
        id: playlist.id,
        name: playlist.name,
        tracks: tracks.slice(0, LAST_CONTEXT_TRACKS),
      });
    },
  });

  // ---- reacting to the store -------------------------------------------------------------

  function applyPlaying(playing: boolean) {
    const kind = sourceKind(activeSlide());
    if (kind === "video-site") return; // the embedded players follow their own rules
    if (!playing) {
      output.pause();
      return;
    }
    // Asking for sound while resting is the user's retry.
    if (rest.resting) {
      rest.retryNow();
      return;
    }
    // The output holds the active slide's track, or nothing: then the run loads it again
    // (the video element is emptied while the video views are open).
    if (output.heldId === activeSlide()?.id) output.start();
    else void playRun.playActive();
  }

  function applyView(view: View) {
    if (view === "library") return;
    store.set({ playing: false });
    stopAllVideos();
    output.leaveFeedView();
  }

  let previous = state();
  const slideIds = (slides: Slide[]) => slides.map((slide) => slide.id).join("\u0000");

  function onStoreChange() {
    const next = state();
    const before = previous;
    previous = next;
    const activeChanged =
      next.activation !== before.activation ||
      next.activeIndex !== before.activeIndex ||
      next.slides[next.activeIndex]?.id !== before.slides[before.activeIndex]?.id;
    if (next.slides !== before.slides) {
      feed.tracking.rebuild();
      if (slideIds(next.slides) !== slideIds(before.slides)) playRun.restartWalk();
    }
    if (next.view !== before.view) applyView(next.view);
    if (activeChanged) void playRun.playActive();
    else if (next.slides !== before.slides) playRun.pinAhead();
    if (next.playing !== before.playing && !activeChanged) applyPlaying(next.playing);
  }

  /**
   * Holds the screen's redraws and the motion clock while a track starts, so the media
   * pipeline starts first (see screenGate); the answer, given the track just loaded, ends the
   * hold once its element plays, fails or SCREEN_HOLD_MS passed. With no element starting, it
   * ends the hold at once, unless the track's download has begun: the hold then lasts through
   * the download (whose blob is held again as it starts) or until SCREEN_HOLD_MS passed.
   */
  function holdScreen(): (trackId: string | undefined, downloading?: boolean) => void {
    const releaseScreen = screen.hold(SCREEN_HOLD_MS);
    const releaseMotion = deps.holdMotion?.(SCREEN_HOLD_MS);
    const release = () => {
      releaseScreen();
      releaseMotion?.();
    };
    return (trackId, downloading = false) => {
      const element = trackId === undefined ? null : output.startingElement(trackId);
      if (!element && downloading) return;
      releaseWhenTakenUp(element, release);
    };
  }

  function playTracks(tracks: Track[], startIndex: number, playlistId?: string, playlistName?: string) {
    store.set({ view: "library" });
    const order = playlistOrder(tracks, startIndex, state().isShuffle, random);
    const first = order[0];
    if (first && first.source !== "youtube" && first.source !== "facebook") output.unlock(SILENT_WAV);
    const name = playlistName || "Playlist";
    stopAllVideos();
    feed.playPlaylist(order, name, {
      type: "playlist",
      id: playlistId || "custom",
      name,
      tracks: order.slice(0, LAST_CONTEXT_TRACKS),
    });
    store.set({ panelOpen: false });
    const opening = state().slides[0];
    if (opening?.facebookId) for (const start of facebookStarters) start(opening);
  }

  // ---- actions -----------------------------------------------------------------------------

  const actions: PlayerActions = {
    onPlayTracks(tracks, startIndex = 0, playlistId, playlistName) {
      // A track in memory starts within this call, and a download it begins often ends within
      // milliseconds (from this machine's services): the new feed is drawn once the track
      // plays, or when the hold's limit passed, so the redraw delays neither the download's
      // answer nor the pipeline's start.
      const screenWaitsFor = holdScreen();
      try {
        playTracks(tracks, startIndex, playlistId, playlistName);
      } finally {
        screenWaitsFor(activeSlide()?.id, state().downloadProgress !== null);
      }
    },

    onSelectChannel(slug) {
      if (slug === state().selectedChannelSlug) return;
      store.set({ view: "library" });
      output.unlock(SILENT_WAV);
      stopAllVideos();
      feed.selectChannel(slug);
    },

    async onLoadChannelTracks(slug) {
      try {
        return [...(await feed.channelTracks(slug))];
      } catch {
        return [];
      }
    },

    onToggleShuffle() {
      const isShuffle = !state().isShuffle;
      writeShuffle(storage, isShuffle);
      store.set({ isShuffle });
    },

    onOpenShorts: () => store.set({ view: "shorts" }),
    onOpenTikTok: () => store.set({ view: "tiktok" }),

    togglePlaying: () => store.set({ playing: !state().playing }),
    setPlaying: (playing) => store.set({ playing }),

    setVolume(volume) {
      const value = Math.max(0, Math.min(1, Number.isFinite(volume) ? volume : 1));
      output.setVolume(value);
      store.set({ volume: value });
    },

    seek(seconds) {
      if (!Number.isFinite(seconds)) return;
      const target = Math.max(0, seconds);
      // Not seekable yet: the mirrored time stays as it was.
      if (output.seek(target)) store.set({ currentTime: target });
    },

    jumpTo: (index) => feed.goTo(index),
    advance: () => feed.advance(),

    toggleLike(trackId) {
      const liked = new Set(state().likedIds);
      if (liked.has(trackId)) liked.delete(trackId);
      else liked.add(trackId);
      writeLikes(storage, liked);
      store.set({ likedIds: liked });
    },

    openSaveDialog(trackId) {
      const current = state().saveTargetId;
      store.set({ saveTargetId: trackId === null || trackId === current ? null : trackId });
    },

    saveToPlaylist: (playlistId) => playlistSync.saveTrack(playlistId),

    share() {
      const text = shareText(activeSlide());
      const url = deps.location?.() ?? (typeof location === "undefined" ? "" : location.href);
      const nav = deps.navigator === undefined ? (typeof navigator === "undefined" ? null : navigator) : deps.navigator;
      if (!nav) return;
      if (typeof nav.share === "function") {
        nav.share({ title: text, text, url }).catch(() => {});
      } else {
        nav.clipboard?.writeText(url).catch(() => {});
      }
    },

    tapToUnmute() {
      if (state().playing) applyPlaying(true);
      else store.set({ playing: true });
    },

    setPanelOpen: (open) => store.set({ panelOpen: open }),
    toggleSidebar: () => store.set({ sidebarCollapsed: !state().sidebarCollapsed }),
    setView: (view) => store.set({ view }),

    attachFeed: (element) => feed.tracking.attachFeed(element),
    attachSlide: (index, element) => feed.tracking.attachSlide(index, element),
    scrollFeedBy: (pages) => feed.tracking.scrollByPages(pages),
  };

  const mediaSession = createMediaSessionSync({
    session: deps.mediaSession ?? null,
    store,
    onPlay: () => actions.tapToUnmute(),
    onPause: () => store.set({ playing: false }),
    onPrevious: () => feed.goTo(state().activeIndex - 1),
    onNext: () => feed.advance(),
  });

  return {
    actions,

    /** Reads the settings and the last context, and starts the feed. */
    start() {
      const onResize = () => feed.tracking.measureFeed();
      window.addEventListener("resize", onResize);
      cleanups.push(() => window.removeEventListener("resize", onResize));
      cleanups.push(store.subscribe(onStoreChange));
      cleanups.push(mediaSession.dispose);
      store.set({ isShuffle: readShuffle(storage), likedIds: readLikes(storage) });
      feed.restore(readLastContext(storage));
    },

    /** False while a scroll of the feed's own settles (a hand scroll meanwhile is taken up after). */
    get followsScrolls(): boolean {
      return !feed.tracking.isSuspended;
    },

    /** The signed-in user (or none): loads the cloud playlists. */
    setUser: (userId: string | null) => playlistSync.setUser(userId),
    setLanguage: (isVietnamese: boolean) => mediaSession.setLanguage(isVietnamese),

    videoHooks: {
      requestFadeIn: () => playRun.requestFadeIn(),
      onStopAllVideos(stop: () => void) {
        stopVideoListeners.add(stop);
        return () => void stopVideoListeners.delete(stop);
      },
      onStartFacebookWithSound(start: (slide: Slide) => void) {
        facebookStarters.add(start);
        return () => void facebookStarters.delete(start);
      },
    } satisfies PlayerVideoHooks,

    /** The store as the screen reads it (see screenGate). */
    screenStore: screen.view,

    dispose() {
      screen.dispose();
      playRun.dispose();
      feed.dispose();
      rest.dispose();
      for (const cleanup of cleanups.splice(0)) cleanup();
      playlistSync.dispose();
      output.dispose();
    },
  };
}

export type PlayerEngine = ReturnType<typeof createPlayerEngine>;
