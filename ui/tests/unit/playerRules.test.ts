// Pure rules of the playback engine, as tables.
import { describe, expect, it } from "vitest";
import { HISTORY_LIMIT, historyKey, queueKey, takeNextBatch } from "../../player/engine/channelQueue";
import { fadeInVolumes, mediaSessionMetadata, nearFeedEnd, nextIndex, shareText } from "../../player/engine/feedRules";
import { readLastContext, startPlan, LAST_CONTEXT_KEY } from "../../player/engine/lastContext";
import { mediaRouteUrl } from "../../player/engine/localMedia";
import { isMemorySource } from "../../player/engine/blobSources";
import { shouldRetry } from "../../player/engine/mediaRetry";
import { readLikes, readShuffle } from "../../player/engine/playerSettings";
import { nextPlaylistSlides, playlistOrder, toPlaylistSlide } from "../../player/engine/playlistStart";
import { shuffled } from "../../player/engine/shuffle";
import { isCacheableWebUrl, sourceKind } from "../../player/engine/sourceKind";
import { loggableSource } from "../../player/engine/loggableSource";
import { retryDelay, shouldRest } from "../../player/engine/restRules";
import { stoppedAtEnd } from "../../player/engine/endRules";
import type { KeyValueStore } from "../../shared/storage";
import type { Track } from "../../shared/track";

function memoryStorage(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

const track = (id: string, extra: Partial<Track> = {}): Track => ({ id, title: id, audioUrl: `http://x/${id}.mp3`, ...extra });
const ids = (list: { id: string }[]) => list.map((item) => item.id);
/** A random source that always picks index 0: the shuffle then rotates predictably. */
const first = () => 0;

describe("channel queue", () => {
  it("shows a 3-track channel whole, then starts a new round after the history is full", () => {
    const storage = memoryStorage();
    const tracks = [track("a"), track("b"), track("c")];
    const batch = takeNextBatch(storage, "ch", tracks, 8, first);
    // The queue is refilled once: three ids, each taken once.
    expect(ids(batch).sort()).toEqual(["a", "b", "c"]);
    expect(batch.every((slide) => slide.channelSlug === "ch")).toBe(true);
    expect(JSON.parse(storage.data.get(historyKey("ch"))!)).toHaveLength(3);
    // Every id was shown: the history is cleared and a fresh round comes.
    const next = takeNextBatch(storage, "ch", tracks, 5, first);
    expect(ids(next).sort()).toEqual(["a", "b", "c"]);
    expect(JSON.parse(storage.data.get(historyKey("ch"))!)).toHaveLength(3);
  });

  it("refills behind ids still waiting, which may then repeat", () => {
    const storage = memoryStorage({ [queueKey("ch")]: JSON.stringify(["b"]) });
    const batch = takeNextBatch(storage, "ch", [track("a"), track("b")], 3, first);
    expect(ids(batch)[0]).toBe("b");
    expect(ids(batch)).toHaveLength(3);
  });

  it("keeps exactly the last 1000 shown ids", () => {
    const history = Array.from({ length: HISTORY_LIMIT }, (_, i) => `old${i}`);
    const storage = memoryStorage({ [historyKey("ch")]: JSON.stringify(history) });
    const tracks = Array.from({ length: 20 }, (_, i) => track(`t${i}`));
    const batch = takeNextBatch(storage, "ch", tracks, 5, first);
    const stored: string[] = JSON.parse(storage.data.get(historyKey("ch"))!);
    expect(stored).toHaveLength(HISTORY_LIMIT);
    expect(stored.slice(-5)).toEqual(ids(batch));
    expect(stored[0]).toBe("old5");
  });

  it("drops ids that left the channel and lets the last duplicate entry stand", () => {
    const storage = memoryStorage({ [queueKey("ch")]: JSON.stringify(["gone", "a", "b"]) });
    const tracks = [track("a", { title: "first" }), track("b"), track("a", { title: "last" })];
    const batch = takeNextBatch(storage, "ch", tracks, 3, first);
    expect(ids(batch)).toEqual(["a", "b"]);
    expect(batch[0].title).toBe("last");
  });

  it.each([["not json"], ['{"a":1}'], ["[1,2,null]"]])("treats a malformed queue %s as empty", (stored) => {
    const storage = memoryStorage({ [queueKey("ch")]: stored, [historyKey("ch")]: stored });
    expect(takeNextBatch(storage, "ch", [track("a")], 8, first)).toHaveLength(1);
  });

  it("shuffles by Fisher–Yates from the last position down", () => {
    // With random() = 0 every step swaps position i with 0.
    expect(shuffled([1, 2, 3, 4], first)).toEqual([2, 3, 4, 1]);
    expect(shuffled([1, 2, 3, 4], () => 0.999)).toEqual([1, 2, 3, 4]);
  });
});

describe("starting a playlist", () => {
  const list = [track("A"), track("B"), track("C"), track("D")];
  it.each([
    { start: 2, shuffle: false, expected: ["C", "D", "A", "B"] },
    { start: 0, shuffle: false, expected: ["A", "B", "C", "D"] },
    { start: 4, shuffle: false, expected: ["A", "B", "C", "D"] }, // start = length: no rotation
    { start: -1, shuffle: false, expected: ["A", "B", "C", "D"] },
    { start: 2, shuffle: true, expected: ["C", "A", "B", "D"] }, // C stays first
  ])("start $start, shuffle $shuffle → $expected", ({ start, shuffle, expected }) => {
    expect(ids(playlistOrder(list, start, shuffle, first))).toEqual(expected);
  });

  it.each([
    [{ source: "local", audioUrl: "asset://localhost/%2Fm%2Fclip.MP4" }, true],
    [{ source: "local", audioUrl: "asset://localhost/%2Fm%2Fsong.mp3" }, false],
    [{ source: "jamendo", audioUrl: "http://x/v.mp4" }, false],
    [{ source: "local", audioUrl: "asset://localhost/%2Fm%2Fclip.mp4", isVideo: false }, false],
  ])("marks local video files: %o → %s", (fields, isVideo) => {
    expect(toPlaylistSlide(track("x", fields)).isVideo).toBe(isVideo);
  });

  it("marks Facebook reels and grows by five", () => {
    const slide = toPlaylistSlide(track("r", { audioUrl: "fbreel:123", facebookId: "123" }));
    expect(slide).toMatchObject({ facebookIsReel: true, channelSlug: "playlist" });
    expect(toPlaylistSlide(track("f", { audioUrl: "fb:77" }))).toMatchObject({ facebookId: "77" });
    const full = Array.from({ length: 37 }, (_, i) => track(`t${i}`));
    expect(ids(nextPlaylistSlides(full, 30))).toEqual(["t30", "t31", "t32", "t33", "t34"]);
    expect(nextPlaylistSlides(full, 35)).toHaveLength(2);
  });
});

describe("last context", () => {
  const plan = (stored: string | undefined) =>
    startPlan(readLastContext(memoryStorage(stored === undefined ? {} : { [LAST_CONTEXT_KEY]: stored })));
  it.each([
    [undefined, { kind: "channel", slug: "background-music" }],
    ["{broken", { kind: "channel", slug: "background-music" }],
    ['{"type":"channel","slug":"lofi"}', { kind: "channel", slug: "lofi" }],
    ['{"type":"channel","slug":""}', { kind: "channel", slug: "background-music" }],
    ['{"type":"playlist","id":"p","name":"P","tracks":[]}', { kind: "channel", slug: "background-music" }],
    ['{"type":"playlist","tracks":[{"nope":1}]}', { kind: "channel", slug: "background-music" }],
    ['"text"', { kind: "channel", slug: "background-music" }],
  ])("%s → %o", (stored, expected) => {
    expect(plan(stored)).toEqual(expected);
  });

  it("restores a playlist with its tracks", () => {
    const stored = JSON.stringify({ type: "playlist", id: "p", name: "P", tracks: [track("a"), 5, track("b")] });
    const result = plan(stored);
    expect(result.kind).toBe("playlist");
    expect(result.kind === "playlist" && ids(result.tracks)).toEqual(["a", "b"]);
  });
});

describe("feed rules", () => {
  it.each([
    [0, 3, 1],
    [2, 3, 0],
    [0, 1, 0],
  ])("after slide %i of %i comes %i", (active, count, next) => {
    expect(nextIndex(active, count)).toBe(next);
  });

  it("extends the feed from the last three slides", () => {
    expect([4, 5, 7].map((index) => nearFeedEnd(index, 8))).toEqual([false, true, true]);
  });

  it("fades in over 60 steps ending exactly at the volume", () => {
    const steps = fadeInVolumes(0.7);
    expect(steps).toHaveLength(60);
    expect(steps[59]).toBe(0.7);
    expect(steps[0]).toBeCloseTo(0.7 / 60);
    expect([...steps].sort((a, b) => a - b)).toEqual(steps);
  });

  it.each([
    [{ id: "1", title: "Song", artist: "Band", audioUrl: "" }, "Song — Band"],
    [{ id: "1", title: "Song", audioUrl: "" }, "Song"],
    [{ id: "1", title: "", artist: "Band", audioUrl: "" }, "Kavun Music"],
    [undefined, "Kavun Music"],
  ])("share text of %o is %s", (slide, text) => {
    expect(shareText(slide)).toBe(text);
  });

  it("names untitled tracks in the chosen language for the media session", () => {
    const bare = { id: "1", title: "", audioUrl: "" };
    expect(mediaSessionMetadata(bare, true)).toMatchObject({ title: "Nhạc không tên", artist: "Kavun Music", artwork: [] });
    expect(mediaSessionMetadata({ ...bare, thumbnailUrl: "http://x/c.jpg" }, false)).toMatchObject({
      title: "Untitled",
      artwork: [{ src: "http://x/c.jpg", sizes: "512x512", type: "image/jpeg" }],
    });
  });
});

describe("source of a track", () => {
  it.each([
    [{ audioUrl: "" }, "none"],
    [{ audioUrl: "yt:abc" }, "video-site"],
    [{ audioUrl: "http://x/a.mp3", youtubeId: "abc" }, "video-site"],
    [{ audioUrl: "tt:1" }, "video-site"],
    [{ audioUrl: "fbreel:9" }, "video-site"],
    // A video saved from the channel video feed: its embedded player takes over.
    [{ audioUrl: "", tiktokId: "1" }, "video-site"],
    [{ audioUrl: "", youtubeId: "abc" }, "video-site"],
    [{ audioUrl: "other:1", facebookId: "9" }, "video-site"],
    [{ audioUrl: "http://x/a.mp3", tiktokId: "1" }, "web"],
    [{ audioUrl: "asset://localhost/%2Fv.mp4", isVideo: true }, "local-video"],
    [{ audioUrl: "https://asset.localhost/%2Fv.mp4", isVideo: true }, "local-video"],
    [{ audioUrl: "asset://localhost/%2Fa.mp3" }, "asset"],
    [{ audioUrl: "local:abc" }, "stored"],
    [{ audioUrl: "https://cdn/a.mp3" }, "web"],
  ])("%o → %s", (fields, kind) => {
    expect(sourceKind({ id: "t", title: "", ...fields })).toBe(kind);
  });

  it.each([
    ["https://cdn/a.mp3", true],
    ["http://127.0.0.1:8787/media/a.mp3", true],
    ["asset://localhost/%2Fa.mp3", false],
    ["local:x", false],
    ["yt:x", false],
    ["data:audio/wav;base64,AA", false],
  ])("%s is cached ahead: %s", (url, cacheable) => {
    expect(isCacheableWebUrl(url)).toBe(cacheable);
  });

  it.each([
    ["asset://localhost/%2Fhome%2Fme%2Fv.mp4", "http://127.0.0.1:4000/s3cret/", "http://127.0.0.1:4000/s3cret/%2Fhome%2Fme%2Fv.mp4"],
    ["https://asset.localhost/%2Fv.mp4", "http://127.0.0.1:4000/s", "http://127.0.0.1:4000/s/%2Fv.mp4"],
    ["http://x/v.mp4", "http://127.0.0.1:4000/s/", null],
    ["asset://localhost/%2Fv.mp4", "http://evil.example/s/", null],
  ])("maps %s onto the host's media route", (asset, base, expected) => {
    expect(mediaRouteUrl(asset, base)).toBe(expected);
  });

  const secret = "0123456789abcdef".repeat(4);
  it.each([
    ["blob:http://127.0.0.1:3001/5f1c", true],
    [`http://127.0.0.1:4000/${secret}/held/k3x0`, true],
    [`http://127.0.0.1:4000/${secret}/%2Fhome%2Fa.mp3`, false],
    [`http://example.com/${secret}/held/k3x0`, false],
    [`http://127.0.0.1:4000/${secret}/held/../a`, false],
    ["http://127.0.0.1:8787/media/a.mp3", false],
    ["", false],
  ])("%s plays from memory: %s", (source, fromMemory) => {
    expect(isMemorySource(source)).toBe(fromMemory);
  });
});

describe("media errors", () => {
  it.each([
    [4, 0, false, true],
    [4, 2, false, true],
    [4, 3, false, false], // three retries spent
    [4, 0, true, false], // metadata had arrived: a real failure
    [2, 0, false, false], // network error
    [undefined, 0, false, false],
  ])("code %s after %i retries (metadata %s) → retry %s", (code, retries, metadataLoaded, retry) => {
    expect(shouldRetry(code, { retries, metadataLoaded })).toBe(retry);
  });
});

describe("player settings", () => {
  it.each([
    [undefined, true],
    ["false", false],
    ["true", true],
    ["garbage", true],
  ])("shuffle stored as %s is %s", (stored, on) => {
    expect(readShuffle(memoryStorage(stored === undefined ? {} : { music_shuffle: stored }))).toBe(on);
  });

  it.each([
    ['["a","b"]', ["a", "b"]],
    ["{}", []],
    ["[", []],
    ['["a",1]', ["a"]],
  ])("likes stored as %s", (stored, expected) => {
    expect([...readLikes(memoryStorage({ music_liked: stored }))]).toEqual(expected);
  });

  it("survives a storage that throws", () => {
    const throwing: KeyValueStore = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    expect(readShuffle(throwing)).toBe(true);
    expect(takeNextBatch(throwing, "ch", [track("a")], 8, first)).toHaveLength(1);
  });
});

describe("what the console may show of a source", () => {
  const secret = "0123456789abcdef".repeat(4);
  it.each([
    [`http://127.0.0.1:41234/${secret}/%2Fhome%2Fme%2Fa.mp3`, "http://127.0.0.1:41234/…/%2Fhome%2Fme%2Fa.mp3"],
    [`http://127.0.0.1:41234/${secret}`, "http://127.0.0.1:41234/…"],
    ["blob:http://localhost:3001/5f0c-11", "blob:http://localhost:3001/5f0c-11"],
    ["http://127.0.0.1:8787/media/" + "z".repeat(100), ("http://127.0.0.1:8787/media/" + "z".repeat(100)).slice(0, 80)],
  ])("%s → %s", (source, shown) => {
    expect(loggableSource(source)).toBe(shown);
  });
});

describe("resting while the sources cannot be reached", () => {
  it.each([
    [0, 5000],
    [1, 10_000],
    [2, 20_000],
    [4, 80_000],
    [5, 120_000],
    [50, 120_000],
  ])("retry %i waits %i ms", (retries, ms) => {
    expect(retryDelay(retries)).toBe(ms);
  });

  it.each([
    [7, 8, false, false],
    [8, 8, false, true],
    [1, 1, false, true],
    [0, 0, false, false],
    [1, 30, true, true],
    [0, 30, true, false],
  ])("%i failed of %i slides (retrying %s): rest %s", (failed, length, retrying, rest) => {
    expect(shouldRest(failed, length, retrying)).toBe(rest);
  });
});

describe("a track that stops short of its end without ending", () => {
  const look = { wanted: true, currentTime: 101.06, duration: 102.06, paused: false, moved: false };
  it.each([
    ["its time stands still 1 s before the announced end", {}, true],
    ["it paused by itself 1 s before the end", { paused: true, moved: true }, true],
    ["it stands still 3 s before the end", { currentTime: 99.06 }, true],
    ["it still moves near the end", { moved: true }, false],
    ["the person paused it near the end", { wanted: false, paused: true }, false],
    ["the person paused it and its time stands still", { wanted: false }, false],
    ["it stands still 4 s before the end (waiting for data)", { currentTime: 98.06 }, false],
    ["it stands still at its start", { currentTime: 0, duration: 2 }, false],
    ["its duration is unknown", { duration: Number.NaN }, false],
    ["its duration is endless (a stream)", { duration: Number.POSITIVE_INFINITY }, false],
  ])("%s: an end is %s", (_, change, ended) => {
    expect(stoppedAtEnd({ ...look, ...change })).toBe(ended);
  });
});
