// The channel video feed for one visit to the view: the shuffled items, the active item (by
// 70 % visibility or by jumps), the shared video element moved into the active item, its play,
// pause, sound, end and read errors, the seen list, and preloading of the next two items.
import type { VideoItem } from "../../library/trackMapping";
import { createStore, type Store } from "../../shared/store";
import { freshAttempt, shouldRetry, type SourceAttempt } from "../engine/mediaRetry";
import type { RandomSource } from "../engine/shuffle";
import { readIdList, type KeyValueStore } from "../../shared/storage";
import { createTimerGroup } from "../video/timers";
import type { ChannelVideoElement } from "./channelVideoElement";
import { markSeen } from "./seenList";
import { VIDEO_SEEN_KEY, videoFeedOrder } from "./videoPool";

export const VISIBLE_RATIO = 0.7;
export const FIRST_SHOW_MS = 100;
export const JUMP_SETTLE_MS = 500;
export const PRELOAD_AHEAD = 2;

export interface ChannelVideoState {
  items: VideoItem[];
  loading: boolean;
  activeIndex: number;
  muted: boolean;
  /** Mirrors the element's play and pause events. */
  playing: boolean;
}

export interface ChannelVideoFeedDeps {
  loadItems(): Promise<VideoItem[]>;
  storage: KeyValueStore;
  element: ChannelVideoElement;
  random?: RandomSource;
  warn?: (...args: unknown[]) => void;
}

const isNotAllowed = (error: unknown) => (error as { name?: string } | null)?.name === "NotAllowedError";

export function createChannelVideoFeed(deps: ChannelVideoFeedDeps) {
  const { element, storage } = deps;
  const video = element.video;
  const warn = deps.warn ?? ((...args: unknown[]) => console.warn(...args));
  const state: Store<ChannelVideoState> = createStore<ChannelVideoState>({
    items: [],
    loading: true,
    activeIndex: 0,
    muted: true,
    playing: false,
  });
  const timers = createTimerGroup();
  const holders = new Map<number, HTMLElement>();
  const itemElements = new Map<number, HTMLElement>();
  let scroller: HTMLElement | null = null;
  let observer: IntersectionObserver | null = null;
  let jumping = false;
  let attempt: SourceAttempt = freshAttempt();
  let closed = false;
  const unbind: (() => void)[] = [];

  const items = () => state.get().items;

  function applyMuted() {
    video.muted = state.get().muted;
  }

  /** Asks the element to play; a refusal mutes it and tries once more. */
  function play() {
    // A source still starting is not torn down at once: the new one plays once it is given.
    if (element.settling) return element.afterSettled(play);
    const attemptPlay = video.play();
    attemptPlay?.catch((error: unknown) => {
      if (closed || !isNotAllowed(error)) return;
      state.set({ muted: true });
      applyMuted();
      video.play()?.catch(() => {});
    });
  }

  function show(index: number, forceStart: boolean) {
    const item = items()[index];
    if (!item || closed) return;
    const holder = holders.get(index);
    if (holder && video.parentElement !== holder) holder.appendChild(video);
    if (element.address !== item.videoUrl) {
      attempt = freshAttempt();
      element.show(item.videoUrl);
    }
    applyMuted();
    if (forceStart || !video.paused) play();
  }

  function preloadAhead() {
    const { activeIndex } = state.get();
    for (const item of items().slice(activeIndex + 1, activeIndex + 1 + PRELOAD_AHEAD)) void element.preload(item.videoUrl);
  }

  function activate(index: number) {
    state.set({ activeIndex: index });
    show(index, true);
    preloadAhead();
  }

  function scrollTo(index: number) {
    if (!scroller) return;
    const top = index * scroller.clientHeight;
    if (typeof scroller.scrollTo === "function") scroller.scrollTo({ top, behavior: "smooth" });
    else scroller.scrollTop = top;
  }

  function jump(index: number) {
    if (index < 0 || index >= items().length) return;
    jumping = true;
    scrollTo(index);
    activate(index);
    timers.after(JUMP_SETTLE_MS, () => {
      jumping = false;
      // A hand scroll during the jump was not followed: the item in view now wins.
      const shown = shownIndex();
      if (shown !== null && shown !== state.get().activeIndex && items()[shown]) {
        activate(shown);
        markSeen(storage, VIDEO_SEEN_KEY, items()[shown].id);
      }
    });
  }

  /** The item the scroller shows now (snapped to whole items), or null without one. */
  function shownIndex(): number | null {
    if (!scroller || scroller.clientHeight <= 0) return null;
    return Math.round(scroller.scrollTop / scroller.clientHeight);
  }

  function onVisible(index: number) {
    if (jumping || index === state.get().activeIndex || !items()[index]) return;
    activate(index);
    markSeen(storage, VIDEO_SEEN_KEY, items()[index].id);
  }

  function observe() {
    observer?.disconnect();
    observer = null;
    if (!scroller || typeof IntersectionObserver === "undefined") return;
    observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting || entry.intersectionRatio < VISIBLE_RATIO) continue;
          const index = Number((entry.target as HTMLElement).dataset.itemIndex);
          if (Number.isInteger(index)) onVisible(index);
        }
      },
      { root: scroller, threshold: VISIBLE_RATIO },
    );
    for (const item of itemElements.values()) observer.observe(item);
  }

  function onEnded() {
    if (element.settling) return; // the end of the source being replaced
    jump(state.get().activeIndex + 1);
  }

  function onError() {
    if (!video.getAttribute("src") || element.settling) return;
    const code = video.error?.code;
    if (shouldRetry(code, attempt)) {
      attempt.retries += 1;
      element.reload();
      play();
      return;
    }
    warn("[TikTokFeed] video error code:", code, "src:", (video.getAttribute("src") ?? "").slice(0, 80));
    onEnded();
  }

  function listen(type: string, handler: () => void) {
    video.addEventListener(type, handler);
    unbind.push(() => video.removeEventListener(type, handler));
  }

  function bindElement() {
    listen("play", () => state.set({ playing: true }));
    listen("pause", () => state.set({ playing: false }));
    listen("ended", onEnded);
    listen("error", onError);
    listen("loadedmetadata", () => {
      attempt.metadataLoaded = true;
    });
  }

  return {
    state,

    /** Reads the channels and builds this visit's shuffled feed; shows the first item. */
    async build(random: RandomSource = deps.random ?? Math.random) {
      bindElement();
      const seen = new Set(readIdList(storage, VIDEO_SEEN_KEY));
      let all: VideoItem[];
      try {
        all = await deps.loadItems();
      } catch {
        all = [];
      }
      if (closed) return;
      state.set({ items: videoFeedOrder(all, seen, random), loading: false, activeIndex: 0 });
      if (all.length === 0) return;
      timers.after(FIRST_SHOW_MS, () => {
        // The person may have moved on within these 100 ms: show the item that is active.
        show(state.get().activeIndex, true);
        preloadAhead();
      });
    },

    attachScroller(next: HTMLElement | null) {
      if (next === scroller) return;
      scroller = next;
      observe();
    },

    attachItem(index: number, item: HTMLElement | null, holder: HTMLElement | null) {
      const current = itemElements.get(index);
      if (current && current !== item) observer?.unobserve(current);
      if (item && holder) {
        itemElements.set(index, item);
        holders.set(index, holder);
        if (current !== item) observer?.observe(item);
      } else {
        itemElements.delete(index);
        holders.delete(index);
      }
    },

    jump,

    /** Play or pause by a click; answers what happened. */
    togglePlay(): "play" | "pause" {
      if (video.paused) {
        play();
        return "play";
      }
      video.pause();
      return "pause";
    },

    toggleMuted() {
      const muted = !state.get().muted;
      state.set({ muted });
      applyMuted();
      if (muted) return;
      video.play()?.catch(() => {
        state.set({ muted: true });
        applyMuted();
      });
    },

    /** Leaving the view: the element stops and forgets its source; the table stays. */
    close() {
      closed = true;
      timers.cancelAll();
      observer?.disconnect();
      for (const remove of unbind.splice(0)) remove();
      element.close();
      video.remove();
    },
  };
}

export type ChannelVideoFeed = ReturnType<typeof createChannelVideoFeed>;
