// The playback engine: keeps the feed filled (a channel's no-repeat queue or a playlist),
// plays the active slide through the audio element (or the video element for video files on
// disk), moves on at the end, and persists what was playing. It reacts to its own store, so
// the screen only changes state through the actions and draws what the store holds.
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import type { AudioCache } from "./audioCache";
import { createAudioSources, PRELOAD_AHEAD } from "./audioSources";
import { FIRST_BATCH, LATER_BATCH, takeNextBatch } from "./channelQueue";
import type { Fetcher } from "./download";
import { fadeInVolumes, nearFeedEnd, nextIndex, shareText } from "./feedRules";
import { createFeedTracking } from "./feedTracking";
import { readLastContext, startPlan, writeLastContext } from "./lastContext";
import { createMediaSessionSync } from "./mediaSession";
import { freshAttempt, shouldRetry, type SourceAttempt } from "./mediaRetry";
import { LAST_CONTEXT_TRACKS, nextPlaylistSlides, playlistOrder, PLAYLIST_FIRST_SLIDES, toPlaylistSlide } from "./playlistStart";
import { createPlaylistSync, type PlaylistService } from "./playlistSync";
import { readLikes, readShuffle, writeLikes, writeShuffle } from "./playerSettings";
import type { RandomSource } from "./shuffle";
import { sourceKind } from "./sourceKind";
import type { KeyValueStore } from "../../shared/storage";
import type { PlayerStore } from "./store";
import { DEFAULT_CHANNEL, PLAYLIST_SLUG, type PlayerActions, type PlayerVideoHooks, type Slide, type View } from "./types";

/** A 48-byte silent WAV: playing it inside a gesture unlocks later sound. */
export const SILENT_WAV =
  "data:audio/wav;base64,UklGRigAAABXQVZFZm10IBIAAAABAAEARKwAAIhYAQACABAAAABkYXRhAgAAAAEA";

export const ACTIVATE_DELAY_MS = 80;
export const ADVANCE_SETTLE_MS = 300;
export const PROGRESS_DONE_MS = 600;

export interface EngineDeps {
  store: PlayerStore;
  audio: HTMLAudioElement;
  /** A second audio element that loads the next track ahead, so the change has no gap. */
  standbyAudio?: HTMLAudioElement;
  video: HTMLVideoElement;
  storage: KeyValueStore;
  cache: AudioCache;
  fetch: Fetcher;
  loadChannelTracks(slug: string): Promise<Track[]>;
  playlists: PlaylistService;
  /** Where "music-playlists-updated" is raised (the window). */
  events: EventTarget;
  /** The element address for a video file on disk (the host's media route). */
  videoSource(assetUrl: string): Promise<string>;
  /** Resumes the shared audio context when it is not running. */
  resumeAudioContext(): void;
  mediaSession?: MediaSession | null;
  random?: RandomSource;
  location?: () => string;
  navigator?: Pick<Navigator, "share" | "clipboard"> | null;
  warn?: (...args: unknown[]) => void;
}

interface Run {
  abort: AbortController;
  fade: ReturnType<typeof setInterval> | null;
}

const isNotAllowed = (error: unknown) => (error as { name?: string } | null)?.name === "NotAllowedError";

export function createPlayerEngine(deps: EngineDeps) {
  const { store, video, storage, cache } = deps;
  // The element that plays; with a standby element the two swap roles at each prepared change.
  let audio = deps.audio;
  let standby = deps.standbyAudio ?? null;
  let standbyFor: { id: string; url: string } | null = null;
  const random = deps.random ?? Math.random;
  const warn = deps.warn ?? ((...args: unknown[]) => console.warn(...args));
  const sources = createAudioSources({ cache, fetch: deps.fetch });
  const channelTables = new Map<string, Track[]>();
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const cleanups: (() => void)[] = [];
  const stopVideoListeners = new Set<() => void>();
  const facebookStarters = new Set<(slide: Slide) => void>();

  let fullPlaylist: Track[] = [];
  let furtherBatchLoading = false;
  let pendingFadeIn = false;
  let activateTimer: ReturnType<typeof setTimeout> | null = null;
  let run: Run | null = null;
  let walk: AbortController | null = null;
  let audioUrl: string | null = null; // the object URL on the audio element, released when replaced
  let audioIsTrack = false; // the audio element holds a track's source (not the silent unlock)
  let audioAttempt: SourceAttempt = freshAttempt();
  let videoAttempt: SourceAttempt = freshAttempt();
  let disposed = false;

  const state = () => store.get();
  const activeSlide = (): Slide | undefined => state().slides[state().activeIndex];

  function later(ms: number, work: () => void) {
    const timer = setTimeout(() => {
      timers.delete(timer);
      if (!disposed) work();
    }, ms);
    timers.add(timer);
    return timer;
  }

  // ---- scroll tracking -------------------------------------------------------------------

  const tracking = createFeedTracking({ onVisible: handleVisible, onFeedBox: (feedBox) => store.set({ feedBox }) });

  function handleVisible(index: number) {
    const { activeIndex, slides } = state();
    if (index !== activeIndex) {
      if (activateTimer) clearTimeout(activateTimer);
      activateTimer = later(ACTIVATE_DELAY_MS, () => {
        activateTimer = null;
        store.set({ activeIndex: index, playing: true });
      });
      return;
    }
    store.set({ playing: true });
    if (nearFeedEnd(index, slides.length)) extendFeed(slides[index]);
  }

  function extendFeed(slide: Slide | undefined) {
    if (!slide) return;
    if (slide.channelSlug === PLAYLIST_SLUG) {
      const { slides } = state();
      if (furtherBatchLoading || slides.length >= fullPlaylist.length) return;
      store.set({ slides: [...slides, ...nextPlaylistSlides(fullPlaylist, slides.length)] });
      return;
    }
    void loadFurtherBatch(slide.channelSlug);
  }

  // ---- channels ------------------------------------------------------------------------

  async function channelTracks(slug: string): Promise<Track[]> {
    const known = channelTables.get(slug);
    if (known) return known;
    const tracks = await deps.loadChannelTracks(slug);
    if (tracks.length > 0) channelTables.set(slug, tracks);
    return tracks;
  }

  async function loadFirstBatch(slug: string) {
    // The old channel's slides go at once, so none of them starts playing at index 0.
    store.set({ loading: true, activeIndex: 0, slides: [] });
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

  // ---- audio unlock and embedded videos ----------------------------------------------------

  function unlockAudio() {
    if (audio.getAttribute("src")) return;
    audioIsTrack = false;
    audio.src = SILENT_WAV;
    audio.play()?.catch(() => {});
  }

  function stopAllVideos() {
    for (const stop of stopVideoListeners) stop();
  }

  // ---- playlists -----------------------------------------------------------------------

  function installPlaylist(order: Track[], name: string) {
    fullPlaylist = order;
    tracking.suspend();
    tracking.forgetSlides();
    store.set({
      playlistName: name,
      slides: order.slice(0, PLAYLIST_FIRST_SLIDES).map(toPlaylistSlide),
      selectedChannelSlug: PLAYLIST_SLUG,
      activeIndex: 0,
      playing: true,
      loading: false,
    });
    tracking.resetToTop(80, 200);
  }

  const playlistSync = createPlaylistSync({
    store,
    service: deps.playlists,
    events: deps.events,
    onFirstPlaylist(playlist: Playlist) {
      if (state().selectedChannelSlug === PLAYLIST_SLUG) return;
      const tracks = playlist.tracks ?? [];
      if (tracks.length === 0) return;
      writeLastContext(storage, {
        type: "playlist",
        id: playlist.id,
        name: playlist.name,
        tracks: tracks.slice(0, LAST_CONTEXT_TRACKS),
      });
      installPlaylist(tracks, playlist.name);
    },
  });

  // ---- the audio and video elements ------------------------------------------------------

  function releaseAudioUrl() {
    if (audioUrl) URL.revokeObjectURL(audioUrl);
    audioUrl = null;
  }

  function clearStandby() {
    if (!standby || !standbyFor) return;
    standby.removeAttribute("src");
    standby.load?.();
    URL.revokeObjectURL(standbyFor.url);
    standbyFor = null;
  }

  /** Loads the next slide into the standby element when its audio is already in memory. */
  function prepareStandby() {
    if (!standby || state().videoElementMode) return;
    const { slides, activeIndex } = state();
    const next = slides[activeIndex + 1];
    if (standbyFor && standbyFor.id === next?.id) return;
    clearStandby();
    const kind = sourceKind(next);
    if (!next || (kind !== "web" && kind !== "asset")) return;
    const blob = cache.getMemory(next.id);
    if (!blob) return;
    standbyFor = { id: next.id, url: URL.createObjectURL(blob) };
    standby.src = standbyFor.url;
    standby.load?.();
  }

  /** Makes the prepared standby element the playing one; false when it holds something else. */
  function takeStandby(slide: Slide): boolean {
    if (!standby || !standbyFor || standbyFor.id !== slide.id || standby.error) return false;
    const previous = audio;
    previous.pause();
    previous.removeAttribute("src");
    previous.load?.();
    releaseAudioUrl();
    audio = standby;
    standby = previous;
    audioUrl = standbyFor.url;
    standbyFor = null;
    // The playing element comes first in the page, where automation looks for it.
    if (audio.parentNode && audio.parentNode === standby.parentNode) audio.after(standby);
    audioAttempt = { retries: 0, metadataLoaded: audio.readyState >= 1 };
    return true;
  }

  function clearAudio() {
    audio.pause();
    audioIsTrack = false;
    audio.removeAttribute("src");
    audio.load?.();
    releaseAudioUrl();
    store.set({ audioSrc: "" });
  }

  function leaveVideoMode() {
    if (!state().videoElementMode && !video.getAttribute("src")) return;
    video.pause();
    video.removeAttribute("src");
    video.load?.();
    store.set({ videoElementMode: false });
  }

  function playElement(element: HTMLMediaElement, onStarted?: () => void) {
    const attempt = element.play();
    if (!attempt) return;
    attempt.then(
      () => {
        store.set({ needsTap: false });
        onStarted?.();
      },
      (error: unknown) => {
        if (isNotAllowed(error)) store.set({ needsTap: true });
      },
    );
  }

  function fadeIn(current: Run) {
    const target = state().volume;
    const steps = fadeInVolumes(target);
    let step = 0;
    current.fade = setInterval(() => {
      if (run !== current || step >= steps.length) {
        if (current.fade) clearInterval(current.fade);
        current.fade = null;
        return;
      }
      audio.volume = steps[step++];
    }, 50);
  }

  function onMediaError(element: HTMLMediaElement, attempt: SourceAttempt, isTrack: boolean) {
    if (!isTrack) return; // an empty or unlock source: nothing was skipped
    const source = element.getAttribute("src") ?? "";
    const code = element.error?.code;
    if (shouldRetry(code, attempt)) {
      attempt.retries += 1;
      element.src = source;
      element.load?.();
      if (state().playing) playElement(element);
      return;
    }
    warn("[Audio] onerror code:", code, "src:", source.slice(0, 80));
    advance();
  }

  function onEnded() {
    const slide = activeSlide();
    if (slide) deps.playlists.reportPlayed(slide.id);
    advance();
  }

  function listen(target: EventTarget, type: string, handler: () => void) {
    target.addEventListener(type, handler);
    cleanups.push(() => target.removeEventListener(type, handler));
  }

  function bindAudio(element: HTMLAudioElement) {
    element.preload = "auto";
    element.crossOrigin = "anonymous";
    // Only the playing element speaks for the track; the standby one just loads.
    const playing = () => element === audio && !state().videoElementMode;
    listen(element, "timeupdate", () => {
      if (!playing()) return;
      store.set({ currentTime: element.currentTime });
      prepareStandby();
    });
    listen(element, "durationchange", () => playing() && store.set({ duration: finite(element.duration) }));
    listen(element, "loadedmetadata", () => {
      if (element !== audio) return;
      audioAttempt.metadataLoaded = true;
      if (playing()) store.set({ duration: finite(element.duration) });
    });
    listen(element, "ended", () => element === audio && audioIsTrack && onEnded());
    listen(element, "error", () => {
      if (element === audio) onMediaError(element, audioAttempt, audioIsTrack);
      else clearStandby(); // not taken; the track loads the usual way when its turn comes
    });
    listen(element, "playing", () => element === audio && store.set({ needsTap: false }));
  }

  function bindElements() {
    bindAudio(audio);
    if (standby) bindAudio(standby);

    video.playsInline = true;
    video.crossOrigin = "anonymous";
    const videoActive = () => state().videoElementMode;
    listen(video, "timeupdate", () => videoActive() && store.set({ currentTime: video.currentTime }));
    listen(video, "durationchange", () => videoActive() && store.set({ duration: finite(video.duration) }));
    listen(video, "loadedmetadata", () => {
      videoAttempt.metadataLoaded = true;
      if (videoActive()) store.set({ duration: finite(video.duration) });
    });
    listen(video, "ended", () => videoActive() && onEnded());
    listen(video, "error", () => onMediaError(video, videoAttempt, videoActive() && !!video.getAttribute("src")));
    listen(video, "playing", () => store.set({ needsTap: false }));
  }

  // ---- playing the active slide ----------------------------------------------------------

  function cancelRun() {
    if (!run) return;
    run.abort.abort();
    if (run.fade) clearInterval(run.fade);
    run = null;
    if (state().downloadProgress !== null) store.set({ downloadProgress: null });
  }

  function pinAhead() {
    const { slides, activeIndex } = state();
    cache.pin(slides.slice(activeIndex, activeIndex + 1 + PRELOAD_AHEAD).map((slide) => slide.id));
  }

  async function playActive() {
    cancelRun();
    const current: Run = { abort: new AbortController(), fade: null };
    run = current;
    const cancelled = () => run !== current || disposed;
    const slide = activeSlide();
    pinAhead();
    const kind = sourceKind(slide);
    if (!slide || kind === "none") return;

    if (kind === "video-site") {
      clearAudio();
      leaveVideoMode();
      store.set({ currentTime: 0, duration: slide.durationSec || 0 });
      return;
    }

    if (kind === "local-video") {
      clearAudio();
      store.set({ videoElementMode: true, currentTime: 0, duration: 0 });
      const source = await deps.videoSource(slide.audioUrl);
      if (cancelled()) return;
      videoAttempt = freshAttempt();
      video.volume = state().volume;
      video.src = source;
      video.load?.();
      if (state().playing) playElement(video);
      return;
    }

    leaveVideoMode();
    if (takeStandby(slide)) {
      startAudio(audio.getAttribute("src") ?? "", current, true);
      return;
    }
    audio.pause();
    releaseAudioUrl();
    store.set({ currentTime: 0, duration: 0 });
    // A track already in memory starts within this same task, before the screen redraws.
    const remembered = kind === "web" || kind === "asset" ? cache.getMemory(slide.id) : undefined;
    const found =
      remembered ??
      (await sources.resolve(slide, {
        signal: current.abort.signal,
        onDownloadStart: () => !cancelled() && store.set({ downloadProgress: 0 }),
        onProgress: (percent) => !cancelled() && store.set({ downloadProgress: percent }),
      }));
    if (cancelled()) return;
    if (found === "silent") return;
    if (state().downloadProgress !== null) {
      if (found) {
        store.set({ downloadProgress: 100 });
        later(PROGRESS_DONE_MS, () => run === current && store.set({ downloadProgress: null }));
      } else {
        store.set({ downloadProgress: null });
      }
    }

    let source: string;
    if (found) {
      audioUrl = URL.createObjectURL(found);
      source = audioUrl;
    } else if (kind === "asset") {
      source = await deps.videoSource(slide.audioUrl);
      if (cancelled()) return;
    } else {
      source = slide.audioUrl;
    }
    audioAttempt = freshAttempt();
    audio.src = source;
    audio.load?.();
    startAudio(source, current, false);
    if (!found && kind === "web") sources.cacheStreamed(slide);
  }

  /** The element holds the slide's source: mirror it, play it, and look ahead. */
  function startAudio(source: string, current: Run, prepared: boolean) {
    audioIsTrack = true;
    audio.volume = state().volume;
    store.set({
      audioElement: audio,
      audioSrc: source,
      currentTime: 0,
      duration: prepared ? finite(audio.duration) : 0,
    });
    if (state().playing) {
      const fade = pendingFadeIn;
      if (fade) {
        audio.volume = 0;
        pendingFadeIn = false;
      }
      playElement(audio, () => fade && run === current && fadeIn(current));
      deps.resumeAudioContext();
    }
    const { slides, activeIndex } = state();
    sources.preload(slides.slice(activeIndex + 1, activeIndex + 1 + PRELOAD_AHEAD));
  }

  function applyPlaying() {
    const slide = activeSlide();
    const kind = sourceKind(slide);
    if (kind === "local-video" && state().videoElementMode) {
      if (state().playing) playElement(video);
      else video.pause();
      return;
    }
    if (kind === "video-site") return;
    if (state().playing) {
      if (audioIsTrack) playElement(audio);
      deps.resumeAudioContext();
    } else {
      audio.pause();
    }
  }

  function applyView(view: View) {
    if (view === "library") return;
    store.set({ playing: false });
    stopAllVideos();
    audio.pause();
    leaveVideoMode();
  }

  function restartWalk() {
    walk?.abort();
    walk = new AbortController();
    void sources.walk(state().slides, walk.signal);
  }

  // ---- reacting to the store -------------------------------------------------------------

  let previous = state();
  const slideIds = (slides: Slide[]) => slides.map((slide) => slide.id).join("\u0000");

  function onStoreChange() {
    const next = state();
    const before = previous;
    previous = next;
    const activeChanged =
      next.activeIndex !== before.activeIndex ||
      next.slides[next.activeIndex]?.id !== before.slides[before.activeIndex]?.id;
    if (next.slides !== before.slides) {
      tracking.rebuild();
      if (slideIds(next.slides) !== slideIds(before.slides)) restartWalk();
    }
    if (activeChanged) void playActive();
    else if (next.slides !== before.slides) pinAhead();
    if (next.playing !== before.playing && !activeChanged) applyPlaying();
    if (next.view !== before.view) applyView(next.view);
  }

  // ---- moving through the feed -----------------------------------------------------------

  function goTo(index: number) {
    const count = state().slides.length;
    if (count === 0) return;
    const target = Math.max(0, Math.min(count - 1, index));
    // The next track starts before the scroll asks for a layout of the page.
    store.set({ playing: true, activeIndex: target });
    tracking.scrollToSlide(target, "smooth", ADVANCE_SETTLE_MS);
    // The visibility report of a programmatic scroll falls inside the suspended time, so the
    // feed grows here; otherwise a feed that only advances by itself would wrap after its
    // first batch instead of going on.
    if (nearFeedEnd(target, state().slides.length)) extendFeed(state().slides[target]);
  }

  function advance() {
    const { activeIndex, slides } = state();
    if (slides.length === 0) return;
    goTo(nextIndex(activeIndex, slides.length));
  }

  // ---- actions -----------------------------------------------------------------------------

  const actions: PlayerActions = {
    onPlayTracks(tracks, startIndex = 0, playlistId, playlistName) {
      store.set({ view: "library" });
      const order = playlistOrder(tracks, startIndex, state().isShuffle, random);
      const first = order[0];
      if (first && first.source !== "youtube" && first.source !== "facebook") unlockAudio();
      const name = playlistName || "Playlist";
      writeLastContext(storage, {
        type: "playlist",
        id: playlistId || "custom",
        name,
        tracks: order.slice(0, LAST_CONTEXT_TRACKS),
      });
      stopAllVideos();
      installPlaylist(order, name);
      store.set({ panelOpen: false });
      const opening = state().slides[0];
      if (opening?.facebookId) for (const start of facebookStarters) start(opening);
    },

    onSelectChannel(slug) {
      if (slug === state().selectedChannelSlug) return;
      store.set({ view: "library" });
      unlockAudio();
      stopAllVideos();
      fullPlaylist = [];
      store.set({ selectedChannelSlug: slug, currentTime: 0, duration: 0 });
      writeLastContext(storage, { type: "channel", slug });
      void loadFirstBatch(slug);
    },

    async onLoadChannelTracks(slug) {
      try {
        return [...(await channelTracks(slug))];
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
      if (run?.fade) {
        clearInterval(run.fade);
        run.fade = null;
      }
      audio.volume = value;
      video.volume = value;
      store.set({ volume: value });
    },

    seek(seconds) {
      if (!Number.isFinite(seconds)) return;
      const target = Math.max(0, seconds);
      const element = state().videoElementMode && sourceKind(activeSlide()) === "local-video" ? video : audio;
      try {
        element.currentTime = target;
      } catch {
        // Not seekable yet; the mirrored time stays as it was.
        return;
      }
      store.set({ currentTime: target });
    },

    jumpTo: goTo,
    advance,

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
      store.set({ playing: true });
      const element = state().videoElementMode ? video : audio;
      playElement(element);
      deps.resumeAudioContext();
    },

    setPanelOpen: (open) => store.set({ panelOpen: open }),
    toggleSidebar: () => store.set({ sidebarCollapsed: !state().sidebarCollapsed }),
    setView: (view) => store.set({ view }),

    attachFeed: (element) => tracking.attachFeed(element),
    attachSlide: (index, element) => tracking.attachSlide(index, element),
    scrollFeedBy: (pages) => tracking.scrollByPages(pages),
  };

  const mediaSession = createMediaSessionSync({
    session: deps.mediaSession ?? null,
    store,
    onPlay: () => store.set({ playing: true }),
    onPause: () => store.set({ playing: false }),
    onPrevious: () => goTo(state().activeIndex - 1),
    onNext: advance,
  });

  return {
    actions,

    /** Reads the settings and the last context, and starts the feed. */
    start() {
      bindElements();
      store.set({ audioElement: audio });
      const onResize = () => tracking.measureFeed();
      window.addEventListener("resize", onResize);
      cleanups.push(() => window.removeEventListener("resize", onResize));
      cleanups.push(store.subscribe(onStoreChange));
      cleanups.push(mediaSession.dispose);
      store.set({ isShuffle: readShuffle(storage), likedIds: readLikes(storage) });
      const plan = startPlan(readLastContext(storage));
      if (plan.kind === "playlist") {
        fullPlaylist = plan.tracks;
        store.set({
          slides: plan.tracks.slice(0, PLAYLIST_FIRST_SLIDES).map(toPlaylistSlide),
          selectedChannelSlug: PLAYLIST_SLUG,
          loading: false,
        });
      } else {
        store.set({ selectedChannelSlug: plan.slug || DEFAULT_CHANNEL });
        void loadFirstBatch(plan.slug || DEFAULT_CHANNEL);
      }
    },

    /** The signed-in user (or none): loads the cloud playlists. */
    setUser: (userId: string | null) => playlistSync.setUser(userId),
    setLanguage: (isVietnamese: boolean) => mediaSession.setLanguage(isVietnamese),

    videoHooks: {
      requestFadeIn() {
        pendingFadeIn = true;
      },
      onStopAllVideos(stop: () => void) {
        stopVideoListeners.add(stop);
        return () => void stopVideoListeners.delete(stop);
      },
      onStartFacebookWithSound(start: (slide: Slide) => void) {
        facebookStarters.add(start);
        return () => void facebookStarters.delete(start);
      },
    } satisfies PlayerVideoHooks,

    dispose() {
      disposed = true;
      cancelRun();
      walk?.abort();
      if (activateTimer) clearTimeout(activateTimer);
      for (const timer of timers) clearTimeout(timer);
      for (const cleanup of cleanups.splice(0)) cleanup();
      playlistSync.dispose();
      tracking.dispose();
      audio.pause();
      audio.removeAttribute("src");
      releaseAudioUrl();
      clearStandby();
      video.pause();
      video.removeAttribute("src");
    },
  };
}

function finite(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

export type PlayerEngine = ReturnType<typeof createPlayerEngine>;
