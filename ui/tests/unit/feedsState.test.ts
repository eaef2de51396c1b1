import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { VideoItem } from "../../library/trackMapping";
import type { TrendingItem } from "../../api/musicClient";
import { createChannelVideoElement } from "../../player/feeds/channelVideoElement";
import { createChannelVideoFeed } from "../../player/feeds/channelVideoFeed";
import { createShortsFeed } from "../../player/feeds/shortsFeed";
import type { ShortsLanguage } from "../../player/feeds/shortsPaging";
import type { KeyValueStore } from "../../shared/storage";

function memoryStorage(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

const trending = (prefix: string, count: number, from = 0): TrendingItem[] =>
  Array.from({ length: count }, (_, i) => ({ youtube_id: `${prefix}${from + i}`, title: `T${from + i}` }));

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("shorts feed", () => {
  function setUp(pages: (language: ShortsLanguage, offset: number) => TrendingItem[] | Error, stored: Record<string, string> = {}) {
    const storage = memoryStorage(stored);
    const calls: string[] = [];
    const error = vi.fn();
    const feed = createShortsFeed({
      storage,
      error,
      loadPage: async (language, offset) => {
        calls.push(`${language}:${offset}`);
        const page = pages(language, offset);
        if (page instanceof Error) throw page;
        return page;
      },
    });
    return { feed, storage, calls, error };
  }

  it("loads the first page, marks the first item seen, and pages on near the end", async () => {
    const { feed, storage, calls } = setUp((lang, offset) => trending(lang, 30, offset));
    feed.chooseLanguage("vi");
    await settle();
    expect(feed.state.get()).toMatchObject({ loading: false, activeIndex: 0 });
    expect(feed.state.get().items).toHaveLength(30);
    expect(JSON.parse(storage.data.get("zemora-music-shorts-seen-vi")!)).toEqual(["vi0"]);
    feed.setActive(26);
    expect(calls).toEqual(["vi:0"]);
    feed.setActive(27);
    await settle();
    expect(calls).toEqual(["vi:0", "vi:30"]);
    expect(feed.state.get().items).toHaveLength(60);
    expect(JSON.parse(storage.data.get("zemora-music-shorts-seen-vi")!)).toEqual(["vi0", "vi26", "vi27"]);
  });

  it("a page of only seen items clears that language's seen list and shows them all", async () => {
    const seen = JSON.stringify(trending("vi", 30).map((i) => i.youtube_id));
    const { feed, storage } = setUp((_lang, offset) => (offset === 0 ? trending("vi", 30) : []), { "zemora-music-shorts-seen-vi": seen, "zemora-music-shorts-seen-en": '["x"]' });
    feed.chooseLanguage("vi");
    await settle();
    expect(feed.state.get().items).toHaveLength(30);
    // Cleared, then the first item shown is marked again.
    expect(JSON.parse(storage.data.get("zemora-music-shorts-seen-vi")!)).toEqual(["vi0"]);
    expect(storage.data.get("zemora-music-shorts-seen-en")).toBe('["x"]');
  });

  it("a failed first page leaves the empty state and logs; a language change tries again", async () => {
    let fail = true;
    const { feed, calls, error } = setUp((lang, offset) => (fail ? new Error("HTTP 503") : offset === 0 ? trending(lang, 5) : []));
    feed.chooseLanguage("vi");
    await settle();
    expect(feed.state.get()).toMatchObject({ loading: false, items: [] });
    expect(error).toHaveBeenCalledWith("[YoutubeShortsFeed] fetch error:", expect.any(Error));
    fail = false;
    feed.chooseLanguage("en");
    await settle();
    expect(calls.slice(0, 2)).toEqual(["vi:0", "en:0"]);
    expect(feed.state.get().items[0].youtube_id).toBe("en0");
  });

  it("switching language starts the other list from its first page and drops late answers", async () => {
    let release: (items: TrendingItem[]) => void = () => {};
    const storage = memoryStorage({ "zemora-music-shorts-seen-en": '["en0"]' });
    const feed = createShortsFeed({
      storage,
      loadPage: (language, offset) =>
        language === "vi" ? new Promise((resolve) => (release = resolve)) : Promise.resolve(offset === 0 ? trending("en", 3) : []),
    });
    feed.chooseLanguage("vi");
    feed.chooseLanguage("en");
    await settle();
    release(trending("vi", 30));
    await settle();
    expect(feed.state.get().language).toBe("en");
    expect(feed.state.get().items.map((i) => i.youtube_id)).toEqual(["en1", "en2"]);
  });

  it("a malformed stored list counts as empty", async () => {
    const { feed } = setUp((_lang, offset) => (offset === 0 ? trending("vi", 2) : []), { "zemora-music-shorts-seen-vi": "{oops", "zemora-music-shorts-saved": "42" });
    feed.chooseLanguage("vi");
    await settle();
    expect(feed.state.get().items).toHaveLength(2);
    feed.toggleSaved("vi1");
    expect(feed.state.get().savedIds.has("vi1")).toBe(true);
    feed.toggleSaved("vi1");
    expect(feed.state.get().savedIds.size).toBe(0);
  });
});

/** A video element stand-in: records sources and plays, raises events on demand. */
class FakeVideo extends EventTarget {
  paused = true;
  muted = false;
  error: { code: number } | null = null;
  attributes = new Map<string, string>();
  sources: string[] = [];
  playsInline = false;
  loop = true;
  preload = "";
  dataset: Record<string, string> = {};
  style = {};
  parentElement: unknown = null;
  refuse = false;
  set src(value: string) {
    this.attributes.set("src", value);
    this.sources.push(value);
  }
  get src() {
    return this.attributes.get("src") ?? "";
  }
  getAttribute(name: string) {
    return this.attributes.get(name) ?? null;
  }
  setAttribute(name: string, value: string) {
    this.attributes.set(name, value);
  }
  removeAttribute(name: string) {
    this.attributes.delete(name);
  }
  load() {}
  remove() {}
  play() {
    if (this.refuse && !this.muted) return Promise.reject(Object.assign(new Error("no"), { name: "NotAllowedError" }));
    this.paused = false;
    this.dispatchEvent(new Event("play"));
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
    this.dispatchEvent(new Event("pause"));
  }
  fail(code: number) {
    this.error = { code };
    this.dispatchEvent(new Event("error"));
  }
}

const videoItem = (id: string): VideoItem => ({
  id,
  channelSlug: "c",
  channelName: "C",
  coverUrl: "",
  videoUrl: `http://media.test/${id}.mp4`,
  caption: "",
});

describe("channel video feed", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setUp(items: VideoItem[], options: { fetchStatus?: number } = {}) {
    const video = new FakeVideo();
    const revoked: string[] = [];
    let serial = 0;
    const element = createChannelVideoElement({
      createVideo: () => video as unknown as HTMLVideoElement,
      fetch: async () => new Response("bytes", { status: options.fetchStatus ?? 200 }),
      openBlob: () => {
        const url = `blob:${++serial}`;
        return { url, release: () => void revoked.push(url) };
      },
    });
    const storage = memoryStorage();
    const warn = vi.fn();
    const feed = createChannelVideoFeed({ loadItems: async () => items, storage, element, random: () => 0.999, warn });
    return { video, element, feed, storage, revoked, warn };
  }

  it("shows the first item 100 ms after the feed is built, muted, and preloads the next two", async () => {
    const { video, feed, element } = setUp(["a", "b", "c", "d"].map(videoItem));
    await feed.build();
    expect(feed.state.get()).toMatchObject({ loading: false, activeIndex: 0 });
    expect(video.sources).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(video.sources).toEqual(["http://media.test/a.mp4"]);
    expect(video.muted).toBe(true);
    expect(feed.state.get().playing).toBe(true);
    expect(element.table.size).toBe(2);
    expect(element.table.has("http://media.test/b.mp4")).toBe(true);
  });

  it("replaces a video still starting only once it settled, then plays the new one", async () => {
    const { video, feed } = setUp(["a", "b", "c", "d"].map(videoItem));
    await feed.build();
    await vi.advanceTimersByTimeAsync(100);
    // The first video is still starting in the media pipeline (loading, no metadata).
    const starting = video as unknown as { readyState: number; networkState: number };
    starting.readyState = 0;
    starting.networkState = 2;
    const given = video.sources.length;
    feed.jump(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(video.sources.length).toBe(given);
    expect(video.paused).toBe(true);
    video.dispatchEvent(new Event("ended")); // the end of the video being replaced moves nothing
    expect(feed.state.get().activeIndex).toBe(1);
    starting.readyState = 1;
    video.dispatchEvent(new Event("loadedmetadata"));
    expect(video.sources.slice(given)).toHaveLength(1);
    expect(video.sources.at(-1)).toMatch(/b\.mp4$|^blob:/);
    expect(video.paused).toBe(false);
  });

  it("a jump within the first 100 ms: the first show plays the active item, not item 0", async () => {
    const { video, feed } = setUp(["a", "b", "c", "d"].map(videoItem));
    await feed.build();
    feed.jump(2);
    await vi.advanceTimersByTimeAsync(100);
    expect(feed.state.get().activeIndex).toBe(2);
    expect(video.sources.at(-1)).toBe("http://media.test/c.mp4");
  });

  it("a hand scroll during the 500 ms after a jump is followed once the jump settles", async () => {
    const { element, feed, storage } = setUp(["a", "b", "c", "d"].map(videoItem));
    const scroller = { clientHeight: 800, scrollTop: 0, scrollTo(options: { top: number }) { this.scrollTop = options.top; } };
    feed.attachScroller(scroller as unknown as HTMLElement);
    await feed.build();
    await vi.advanceTimersByTimeAsync(100);
    feed.jump(1);
    await vi.advanceTimersByTimeAsync(200);
    scroller.scrollTop = 3 * 800; // the person scrolls on to the last item meanwhile
    await vi.advanceTimersByTimeAsync(300);
    expect(feed.state.get().activeIndex).toBe(3);
    expect(element.address).toBe("http://media.test/d.mp4");
    expect(JSON.parse(storage.data.get("zemora-music-tiktok-video-seen")!)).toEqual(["d"]);
  });

  it("plays the next item at the end from its preloaded object address, without marking it seen", async () => {
    const { video, feed, storage } = setUp(["a", "b", "c"].map(videoItem));
    await feed.build();
    await vi.advanceTimersByTimeAsync(100);
    video.dispatchEvent(new Event("ended"));
    expect(feed.state.get().activeIndex).toBe(1);
    expect(video.sources.at(-1)).toMatch(/^blob:/);
    expect(storage.data.has("zemora-music-tiktok-video-seen")).toBe(false);
    // After the last item nothing more plays.
    video.dispatchEvent(new Event("ended"));
    video.dispatchEvent(new Event("ended"));
    expect(feed.state.get().activeIndex).toBe(2);
  });

  it("retries an unreadable source three times, then moves on", async () => {
    const { video, feed, warn } = setUp(["a", "b"].map(videoItem), { fetchStatus: 404 });
    await feed.build();
    await vi.advanceTimersByTimeAsync(100);
    for (let i = 0; i < 3; i++) video.fail(4);
    expect(video.sources).toEqual(Array(4).fill("http://media.test/a.mp4"));
    expect(feed.state.get().activeIndex).toBe(0);
    video.fail(4);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(feed.state.get().activeIndex).toBe(1);
    expect(video.sources.at(-1)).toBe("http://media.test/b.mp4");
  });

  it("a refused start with sound is retried muted", async () => {
    const { video, feed } = setUp(["a"].map(videoItem));
    await feed.build();
    await vi.advanceTimersByTimeAsync(100);
    video.refuse = true;
    video.pause();
    feed.toggleMuted();
    await vi.advanceTimersByTimeAsync(0);
    expect(feed.state.get().muted).toBe(true);
    expect(video.muted).toBe(true);
  });

  it("no readable channel: nothing to show", async () => {
    const { feed, video } = setUp([]);
    await feed.build();
    await vi.advanceTimersByTimeAsync(200);
    expect(feed.state.get()).toMatchObject({ loading: false, items: [] });
    expect(video.sources).toEqual([]);
  });

  it("closing pauses, clears the source and keeps the preload table", async () => {
    const { video, feed, element } = setUp(["a", "b", "c"].map(videoItem));
    await feed.build();
    await vi.advanceTimersByTimeAsync(100);
    feed.close();
    expect(video.paused).toBe(true);
    expect(video.getAttribute("src")).toBeNull();
    expect(element.address).toBeNull();
    expect(element.table.size).toBe(2);
  });
});
