// Scroll tracking of the feed: which slide is at least 55 % visible, and programmatic scrolls
// that suspend the tracking so its reports do not fight them. When the tracking resumes, the slide
// shown at that moment is handed over: a hand scroll while the feed settled is not lost.
import type { FeedBox } from "./types";

export const VISIBLE_RATIO = 0.55;

export interface FeedTrackingOptions {
  /** A slide element is at least 55 % visible inside the feed. */
  onVisible(index: number): void;
  /** The feed's box in the window changed (or the feed went: null). */
  onFeedBox?(box: FeedBox | null): void;
  /** Tracking resumed after a suspension; `index` is the slide 55 % visible now, if any. */
  onResumed?(index: number | null): void;
}

export function createFeedTracking(options: FeedTrackingOptions) {
  let feed: HTMLElement | null = null;
  let observer: IntersectionObserver | null = null;
  let resizeObserver: ResizeObserver | null = null;
  const slides = new Map<number, HTMLElement>();
  let suspended = false;
  type Timer = ReturnType<typeof setTimeout>;
  const timers = new Set<Timer>();
  // The one pending end of a suspension: a newer programmatic scroll replaces it, so tracking
  // resumes after the last of overlapping scrolls, never after the first.
  let resumeTimer: Timer | null = null;
  // The second scroll to the top of a new feed: any later scroll replaces it, so a move made
  // right after the feed appeared is never thrown back to the first slide.
  let topAgainTimer: Timer | null = null;

  function report(entries: IntersectionObserverEntry[]) {
    if (suspended) return;
    for (const entry of entries) {
      if (!entry.isIntersecting || entry.intersectionRatio < VISIBLE_RATIO) continue;
      const index = Number((entry.target as HTMLElement).dataset.slideIndex);
      if (Number.isInteger(index)) options.onVisible(index);
    }
  }

  /** The slide at least 55 % visible in the feed now, measured (the observer only reports changes). */
  function visibleNow(): number | null {
    if (!feed) return null;
    const box = feed.getBoundingClientRect();
    if (!(box.height > 0)) return null;
    for (const [index, element] of slides) {
      const rect = element.getBoundingClientRect();
      const shown = Math.min(rect.bottom, box.bottom) - Math.max(rect.top, box.top);
      if (rect.height > 0 && shown / rect.height >= VISIBLE_RATIO) return index;
    }
    return null;
  }

  /** A new observer reports every observed slide once: the active slide is reported again. */
  function rebuild() {
    observer?.disconnect();
    observer = null;
    if (!feed || typeof IntersectionObserver === "undefined") return;
    observer = new IntersectionObserver(report, { root: feed, threshold: VISIBLE_RATIO });
    for (const element of slides.values()) observer.observe(element);
  }

  function measureFeed() {
    if (!feed) return options.onFeedBox?.(null);
    const rect = feed.getBoundingClientRect();
    options.onFeedBox?.({ left: rect.left, top: rect.top, width: rect.width, height: rect.height });
  }

  function watchBox() {
    resizeObserver?.disconnect();
    resizeObserver = null;
    measureFeed();
    if (feed && typeof ResizeObserver !== "undefined") {
      resizeObserver = new ResizeObserver(measureFeed);
      resizeObserver.observe(feed);
    }
  }

  /** Runs `work` after `ms`, unless the tracking is disposed first. */
  function pending(ms: number, work: () => void): Timer {
    const timer = setTimeout(() => {
      timers.delete(timer);
      work();
    }, ms);
    timers.add(timer);
    return timer;
  }

  /** Calls off a pending timer; answers the empty slot. */
  function callOff(timer: Timer | null): null {
    if (timer) {
      clearTimeout(timer);
      timers.delete(timer);
    }
    return null;
  }

  function cancelTopAgain() {
    topAgainTimer = callOff(topAgainTimer);
  }

  function suspendFor(ms: number | null) {
    suspended = true;
    resumeTimer = callOff(resumeTimer);
    if (ms === null) return;
    resumeTimer = pending(ms, () => {
      resumeTimer = null;
      suspended = false;
      options.onResumed?.(visibleNow());
    });
  }

  function scrollTo(index: number, behavior: ScrollBehavior) {
    if (!feed) return;
    const top = index * feed.clientHeight;
    if (typeof feed.scrollTo === "function") feed.scrollTo({ top, behavior });
    else feed.scrollTop = top;
  }

  return {
    attachFeed(element: HTMLElement | null) {
      if (element === feed) return;
      feed = element;
      rebuild();
      watchBox();
    },

    measureFeed,

    attachSlide(index: number, element: HTMLElement | null) {
      const current = slides.get(index);
      if (element) {
        if (current === element) return;
        if (current) observer?.unobserve(current);
        slides.set(index, element);
        observer?.observe(element);
        return;
      }
      // React detaches and re-attaches the same element when the callback changes: only a
      // slide that really left the page is forgotten (and never re-reported).
      queueMicrotask(() => {
        if (current && !current.isConnected && slides.get(index) === current) {
          observer?.unobserve(current);
          slides.delete(index);
        }
      });
    },

    /** Forgets every slide element (the feed is about to be replaced). */
    forgetSlides() {
      observer?.disconnect();
      slides.clear();
      rebuild();
    },

    rebuild,

    get isSuspended() {
      return suspended;
    },

    suspend() {
      suspendFor(null);
    },

    resumeAfter(ms: number) {
      suspendFor(ms);
    },

    /** Scrolls so the slide fills the feed, with tracking suspended for `settleMs`. */
    scrollToSlide(index: number, behavior: ScrollBehavior, settleMs: number) {
      cancelTopAgain();
      suspendFor(settleMs);
      scrollTo(index, behavior);
    },

    /** Suspend, scroll to the top now, again instantly after `firstMs`, resume `thenMs` later. */
    resetToTop(firstMs: number, thenMs: number) {
      cancelTopAgain();
      suspendFor(firstMs + thenMs);
      scrollTo(0, "instant");
      topAgainTimer = pending(firstMs, () => {
        topAgainTimer = null;
        scrollTo(0, "instant");
      });
    },

    scrollByPages(pages: number) {
      if (!feed) return;
      cancelTopAgain();
      const top = feed.scrollTop + pages * feed.clientHeight;
      if (typeof feed.scrollTo === "function") feed.scrollTo({ top, behavior: "smooth" });
      else feed.scrollTop = top;
    },

    feedElement: () => feed,

    dispose() {
      observer?.disconnect();
      resizeObserver?.disconnect();
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}

export type FeedTracking = ReturnType<typeof createFeedTracking>;
