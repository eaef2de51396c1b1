// The playback engine against real media elements of the DOM emulator, an in-memory browser
// database, and a fetch whose bodies the test feeds piece by piece.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAudioCache } from "../../player/engine/audioCache";
import { createHeldBlobs, type OpenBlob } from "../../player/engine/blobSources";
import { ADVANCE_SETTLE_MS, createPlayerEngine, SCREEN_HOLD_MS, SILENT_WAV } from "../../player/engine/engine";
import { LAST_CONTEXT_KEY } from "../../player/engine/lastContext";
import { PAUSE_GRACE_MS } from "../../player/engine/handoverRules";
import { RETIRE_AFTER_MS } from "../../player/engine/mediaOutput";
import { SETTLE_LIMIT_MS } from "../../player/engine/sourceSettling";
import { END_STILL_MS } from "../../player/engine/endRules";
import { SOURCE_RETRIES } from "../../player/engine/mediaRetry";
import type { KeyValueStore } from "../../shared/storage";
import { createStore } from "../../shared/store";
import { initialPlayerState } from "../../player/engine/store";
import type { PlayerState } from "../../player/engine/types";
import type { Track } from "../../shared/track";

/** A response body the test writes into, piece by piece. */
interface PendingBody {
  url: string;
  push(bytes: number): void;
  end(): void;
  aborted: boolean;
}

function feedableFetch() {
  const calls: string[] = [];
  const bodies = new Map<string, PendingBody>();
  const statuses = new Map<string, number>();
  let withLength = true;
  const network = { offline: false };
  const fetch = (url: string, init?: RequestInit): Promise<Response> => {
    calls.push(url);
    if (network.offline) return Promise.reject(new TypeError("Load failed"));
    const status = statuses.get(url) ?? 200;
    if (status !== 200) return Promise.resolve(new Response("missing", { status }));
    let controller!: ReadableStreamDefaultController<Uint8Array>;
    const stream = new ReadableStream<Uint8Array>({ start: (c) => void (controller = c) });
    const body: PendingBody = {
      url,
      aborted: false,
      push: (bytes) => controller.enqueue(new Uint8Array(bytes)),
      end: () => controller.close(),
    };
    init?.signal?.addEventListener("abort", () => (body.aborted = true));
    bodies.set(url, body);
    const headers: Record<string, string> = { "content-type": "audio/mpeg" };
    if (withLength) headers["content-length"] = "100";
    return Promise.resolve(new Response(stream, { status: 200, headers }));
  };
  return {
    fetch,
    calls,
    network,
    body: (url: string) => bodies.get(url),
    failWith: (url: string, status: number) => statuses.set(url, status),
    announceLength: (on: boolean) => void (withLength = on),
  };
}

function memoryStorage(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

const web = (id: string): Track => ({ id, title: `Song ${id}`, artist: "Band", audioUrl: `http://127.0.0.1:9/${id}.mp3` });

function setup(
  options: {
    tracks?: Track[];
    storage?: Record<string, string>;
    indexedDB?: IDBFactory;
    standby?: boolean;
    /** A third audio element a clicked track loads into. */
    spare?: boolean;
    mediaSession?: MediaSession;
    /** The element fails to load streamed web addresses (as with the services unreachable). */
    streamsFail?: boolean;
    openBlob?: OpenBlob;
  } = {},
) {
  const tracks = options.tracks ?? ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"].map(web);
  const store = createStore(initialPlayerState());
  const audio = document.createElement("audio");
  const video = document.createElement("video");
  const standbyAudio = options.standby ? document.createElement("audio") : undefined;
  const spareAudio = options.spare ? document.createElement("audio") : undefined;
  const storage = memoryStorage(options.storage);
  const cache = createAudioCache({ indexedDB: options.indexedDB ?? new IDBFactory(), storage });
  const net = feedableFetch();
  const played: string[] = [];
  const warnings: unknown[][] = [];
  const sources: string[] = [];
  // Every source the audio element is given, in order.
  const srcSetter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Object.getPrototypeOf(audio)), "src")!;
  Object.defineProperty(audio, "src", {
    get: () => srcSetter.get!.call(audio),
    set: (value: string) => {
      sources.push(value);
      srcSetter.set!.call(audio, value);
      if (options.streamsFail && value.startsWith("http://127.0.0.1:9/")) {
        setTimeout(() => audio.getAttribute("src") === value && mediaError(audio, 4), 10);
      }
    },
  });
  if (options.streamsFail) {
    // A source that cannot load never plays: the start is refused, no "playing" is reported.
    const play = audio.play.bind(audio);
    audio.play = () =>
      audio.getAttribute("src")?.startsWith("http://127.0.0.1:9/")
        ? Promise.reject(Object.assign(new Error("unsupported"), { name: "NotSupportedError" }))
        : play();
  }
  const events = new EventTarget();
  const contextResumes: number[] = [];
  const motion: string[] = [];
  const engine = createPlayerEngine({
    store,
    audio,
    standbyAudio,
    spareAudio,
    video,
    storage,
    cache,
    fetch: net.fetch,
    loadChannelTracks: async () => tracks,
    playlists: {
      listPlaylists: async () => [],
      addTrackToPlaylist: async () => {},
      reportPlayed: (id) => played.push(id),
    },
    events,
    videoSource: async (url) => `http://127.0.0.1:7/secret/${url.split("/").pop()}`,
    resumeAudioContext: () => contextResumes.push(Date.now()),
    holdMotion: (maxMs) => {
      motion.push(`held ${maxMs}`);
      return () => motion.push("released");
    },
    mediaSession: options.mediaSession ?? null,
    random: () => 0.999, // shuffles keep their order
    navigator: null,
    warn: (...args) => warnings.push(args),
    openBlob: options.openBlob,
  });
  engine.start();
  return {
    engine, store, audio, standbyAudio, spareAudio, video, cache, net, storage, played, warnings, sources, events, contextResumes, motion,
    actions: engine.actions,
  };
}

type Setup = ReturnType<typeof setup>;

/** Lets promises and the database settle, and moves the fake clock. */
async function settle(ms = 0) {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
  await vi.advanceTimersByTimeAsync(0);
}

function mediaError(element: HTMLMediaElement, code: number) {
  Object.defineProperty(element, "error", { configurable: true, get: () => ({ code }) });
  element.dispatchEvent(new Event("error"));
}

const active = (s: Setup) => s.store.get().slides[s.store.get().activeIndex];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("downloads of the playing track", () => {
  it("shows progress from the announced length, then 100 for 600 ms", async () => {
    const s = setup();
    const seen: (number | null)[] = [null];
    s.store.subscribe(() => {
      const progress = s.store.get().downloadProgress;
      if (seen[seen.length - 1] !== progress) seen.push(progress);
    });
    await settle();
    const body = s.net.body(active(s).audioUrl)!;
    for (let i = 0; i < 4; i++) {
      body.push(25);
      await settle();
    }
    body.end();
    await settle();
    expect(seen).toEqual([null, 0, 25, 50, 75, 99, 100]);
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    expect(s.store.get().audioSrc).toMatch(/^blob:/);
    await settle(600);
    expect(s.store.get().downloadProgress).toBeNull();
  });

  it("stays at 0 without a length until the file is complete", async () => {
    const s = setup();
    s.net.announceLength(false);
    s.actions.onSelectChannel("other");
    await settle();
    const body = s.net.body(active(s).audioUrl)!;
    body.push(40);
    await settle();
    expect(s.store.get().downloadProgress).toBe(0);
    body.end();
    await settle();
    expect(s.store.get().downloadProgress).toBe(100);
  });

  it("abandons a download when another slide becomes active; its blob never plays", async () => {
    const s = setup();
    await settle();
    const first = s.net.body(active(s).audioUrl)!;
    first.push(30);
    await settle();
    s.actions.jumpTo(1);
    await settle();
    expect(first.aborted).toBe(true);
    expect(s.store.get().downloadProgress).toBe(0); // the new track's own download
    const second = s.net.body(active(s).audioUrl)!;
    second.push(100);
    second.end();
    await settle();
    expect(s.sources.filter((src) => src.startsWith("blob:"))).toHaveLength(1);
    expect(s.cache.hasMemory("1")).toBe(false);
    expect(s.cache.hasMemory("2")).toBe(true);
  });

  it("streams the file itself when the download fails, then skips it after the retries", async () => {
    const s = setup();
    s.net.failWith(web("1").audioUrl, 404);
    await settle();
    expect(s.audio.getAttribute("src")).toBe(web("1").audioUrl);
    expect(s.store.get().downloadProgress).toBeNull();
    for (let i = 0; i < 3; i++) {
      mediaError(s.audio, 4);
      await settle();
      expect(active(s).id).toBe("1");
    }
    mediaError(s.audio, 4);
    await settle(80);
    expect(active(s).id).toBe("2");
    expect(s.warnings[0]?.[0]).toBe("[Audio] onerror code:");
  });
});

describe("what plays ahead", () => {
  it("preloads the next two slides, then walks the rest one at a time", async () => {
    const s = setup();
    await settle();
    const first = s.net.body(web("1").audioUrl)!;
    first.push(100);
    first.end();
    await settle();
    // The playing track first, then the two after it.
    expect(s.net.calls.slice(0, 3)).toEqual(["1", "2", "3"].map((id) => web(id).audioUrl));
    for (const id of ["2", "3"]) {
      s.net.body(web(id).audioUrl)!.push(100);
      s.net.body(web(id).audioUrl)!.end();
    }
    await settle(3000);
    // The walk starts 3 s after the feed changed and skips what is at hand.
    expect(s.net.calls).toHaveLength(3);
    await settle(600);
    expect(s.net.calls[3]).toBe(web("4").audioUrl);
    s.net.body(web("4").audioUrl)!.push(100);
    s.net.body(web("4").audioUrl)!.end();
    await settle(1000);
    expect(s.net.calls).toHaveLength(4); // 2 s between downloads
    await settle(1000);
    expect(s.net.calls[4]).toBe(web("5").audioUrl);
  });

  it("plays a track already in the database without the network", async () => {
    const indexedDB = new IDBFactory();
    const seed = createAudioCache({ indexedDB, storage: memoryStorage() });
    await seed.putStored("1", new Blob([new Uint8Array(10)], { type: "audio/mpeg" }));
    const s = setup({ indexedDB });
    await settle();
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    expect(s.net.calls).not.toContain(web("1").audioUrl);
  });
});

describe("the feed", () => {
  it("starts on background-music with a batch of 8", async () => {
    const s = setup();
    await settle();
    expect(s.store.get().selectedChannelSlug).toBe("background-music");
    expect(s.store.get().slides.map((slide) => slide.channelSlug)).toEqual(Array(8).fill("background-music"));
  });

  it("reports a finished play and wraps from the last slide of a playlist to the first", async () => {
    const s = setup();
    await settle();
    s.actions.onPlayTracks([web("a"), web("b")]);
    s.cache.putMemory("b", new Blob([new Uint8Array(5)]));
    s.actions.jumpTo(1);
    await settle();
    s.audio.dispatchEvent(new Event("ended"));
    await settle();
    expect(s.store.get().activeIndex).toBe(0);
    expect(s.played).toEqual(["b"]);
  });

  describe("a track that stops short of its end without ending", () => {
    /** The element's time and duration as the media pipeline reports them. */
    function pipelineAt(element: HTMLMediaElement, time: { current: number; duration: number }) {
      Object.defineProperty(element, "currentTime", { configurable: true, get: () => time.current, set: () => {} });
      Object.defineProperty(element, "duration", { configurable: true, get: () => time.duration });
    }

    async function playingNearItsEnd() {
      const s = setup();
      s.cache.putMemory("1", new Blob([new Uint8Array(5)]));
      await settle();
      s.store.set({ playing: true });
      await settle();
      const time = { current: 100.5, duration: 102.06 };
      pipelineAt(s.audio, time);
      s.audio.dispatchEvent(new Event("timeupdate"));
      return { s, time };
    }

    it("moves on once its time stood still near the end, and reports it played once", async () => {
      const { s, time } = await playingNearItsEnd();
      time.current = 101.06;
      s.audio.dispatchEvent(new Event("timeupdate"));
      await settle(END_STILL_MS); // it moved since the first look
      expect(active(s).id).toBe("1");
      await settle(END_STILL_MS); // it stood still
      expect(active(s).id).toBe("2");
      expect(s.played).toEqual(["1"]);
    });

    it("never moves on after the person's own pause", async () => {
      const { s } = await playingNearItsEnd();
      s.actions.togglePlaying();
      await settle(10 * END_STILL_MS);
      expect(active(s).id).toBe("1");
      expect(s.played).toEqual([]);
    });

    it("counts the element's own end once when it comes after all", async () => {
      const { s, time } = await playingNearItsEnd();
      for (let i = 0; i < 3; i++) {
        time.current += 0.5;
        s.audio.dispatchEvent(new Event("timeupdate"));
        await settle(END_STILL_MS / 2);
      }
      s.audio.dispatchEvent(new Event("ended"));
      await settle(3 * END_STILL_MS);
      expect(s.played).toEqual(["1"]);
      expect(s.store.get().activeIndex).toBe(1);
    });
  });

  it("grows a channel's feed by 5 when advancing reaches its last three slides", async () => {
    const s = setup({ tracks: Array.from({ length: 20 }, (_, i) => web(`c${i}`)) });
    await settle();
    expect(s.store.get().slides).toHaveLength(8);
    s.actions.jumpTo(4);
    await settle();
    expect(s.store.get().slides).toHaveLength(8);
    s.actions.advance();
    await settle();
    expect(s.store.get().slides).toHaveLength(13);
    expect(s.store.get().slides[12].channelSlug).toBe("background-music");
  });

  it("ignores selecting the channel already selected", async () => {
    const s = setup();
    await settle();
    s.storage.data.delete(LAST_CONTEXT_KEY);
    s.actions.onSelectChannel("background-music");
    expect(s.storage.data.has(LAST_CONTEXT_KEY)).toBe(false);
    s.actions.onSelectChannel("lofi");
    await settle();
    expect(JSON.parse(s.storage.data.get(LAST_CONTEXT_KEY)!)).toEqual({ type: "channel", slug: "lofi" });
  });

  it("starts a playlist: rotation, 30 slides, the unlock sound and the stored context", async () => {
    const s = setup({ storage: { music_shuffle: "false" } });
    await settle();
    const list = Array.from({ length: 40 }, (_, i) => web(`p${i}`));
    s.audio.removeAttribute("src");
    s.actions.onPlayTracks(list, 2, "pl-1", "Mine");
    expect(s.sources[s.sources.length - 1]).toBe(SILENT_WAV);
    const state: PlayerState = s.store.get();
    expect(state.slides).toHaveLength(30);
    expect(state.slides[0].id).toBe("p2");
    expect(state.selectedChannelSlug).toBe("playlist");
    expect(state.playlistName).toBe("Mine");
    const stored = JSON.parse(s.storage.data.get(LAST_CONTEXT_KEY)!);
    expect(stored).toMatchObject({ type: "playlist", id: "pl-1", name: "Mine" });
    expect(stored.tracks).toHaveLength(40);
    expect(stored.tracks[38].id).toBe("p0");
  });

  it("resumes a stored playlist at start", async () => {
    const tracks = [web("x"), web("y")];
    const s = setup({ storage: { [LAST_CONTEXT_KEY]: JSON.stringify({ type: "playlist", id: "p", name: "P", tracks }) } });
    await settle();
    expect(s.store.get().selectedChannelSlug).toBe("playlist");
    expect(s.store.get().slides.map((slide) => slide.id)).toEqual(["x", "y"]);
  });

  it("plays a video file from disk through the host's media route", async () => {
    const s = setup();
    await settle();
    s.actions.onPlayTracks([{ id: "local_v", title: "Clip", audioUrl: "asset://localhost/%2Fm%2Fclip.mp4", source: "local" }]);
    await settle();
    expect(s.store.get().videoElementMode).toBe(true);
    expect(s.video.getAttribute("src")).toBe("http://127.0.0.1:7/secret/%2Fm%2Fclip.mp4");
    expect(s.audio.getAttribute("src")).toBeNull();
    s.actions.onSelectChannel("lofi");
    await settle();
    expect(s.store.get().videoElementMode).toBe(false);
    expect(s.video.getAttribute("src")).toBeNull();
  });
});

describe("the screen while a click starts a track", () => {
  /** Counts what the screen hears of the store. */
  function screenWatch(s: Setup) {
    const heard = { count: 0 };
    s.engine.screenStore.subscribe(() => heard.count++);
    return heard;
  }

  it("hears of a clicked track in memory once its element plays, its motion held as long", async () => {
    const s = setup();
    await settle();
    s.cache.putMemory("m", new Blob([new Uint8Array(5)]));
    const heard = screenWatch(s);
    s.motion.length = 0;
    s.actions.onPlayTracks([web("m"), web("n")]);
    // The element has its source and was asked to play before the screen heard anything.
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    expect(s.store.get().slides[0].id).toBe("m");
    expect(s.engine.screenStore.get().slides[0].id).toBe("m");
    expect(heard.count).toBe(0);
    expect(s.motion).not.toContain("released");
    s.audio.dispatchEvent(new Event("playing"));
    expect(heard.count).toBe(1);
    // Every hold of the motion clock ended with the screen's.
    expect(s.motion.filter((entry) => entry === "released").length).toBe(s.motion.filter((entry) => entry === `held ${SCREEN_HOLD_MS}`).length);
    s.store.set({ volume: 0.5 });
    expect(heard.count).toBe(2);
  });

  it.each([
    ["the element fails", (s: Setup) => mediaError(s.audio, 4)],
    ["the element keeps silent past the hold", () => vi.advanceTimersByTime(SCREEN_HOLD_MS)],
  ])("hears of it anyway when %s", async (_name, happen) => {
    const s = setup();
    await settle();
    s.cache.putMemory("m", new Blob([new Uint8Array(5)]));
    const heard = screenWatch(s);
    s.actions.onPlayTracks([web("m")]);
    expect(heard.count).toBe(0);
    happen(s);
    expect(heard.count).toBe(1);
  });

  it("hears of a later click at once although the track before never sounded, with no timer running", async () => {
    const s = setup();
    await settle();
    s.cache.putMemory("m", new Blob([new Uint8Array(5)]));
    const heard = screenWatch(s);
    s.actions.onPlayTracks([web("m")]); // its element never plays, and the page's clock stands still
    expect(heard.count).toBe(0);
    s.actions.onPlayTracks([{ id: "yt", title: "Video", audioUrl: "yt:abc", youtubeId: "abc" }]);
    expect(heard.count).toBe(1);
    expect(s.engine.screenStore.get().slides[0].id).toBe("yt");
  });

  /** Ends the body of a download the engine is reading and lets the blob reach the element. */
  async function endDownload(s: Setup, url: string, { pushed = false } = {}) {
    const body = s.net.body(url)!;
    if (!pushed) body.push(100);
    await vi.advanceTimersByTimeAsync(0);
    body.end();
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
  }

  it("hears of a click whose track downloads once the track plays", async () => {
    const s = setup();
    await settle();
    const heard = screenWatch(s);
    s.motion.length = 0;
    s.actions.onPlayTracks([web("far")]);
    expect(s.store.get().downloadProgress).toBe(0);
    expect(heard.count).toBe(0);
    expect(s.motion).toEqual([`held ${SCREEN_HOLD_MS}`]);

    await endDownload(s, web("far").audioUrl);
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    expect(heard.count).toBe(0);
    s.audio.dispatchEvent(new Event("playing"));
    expect(heard.count).toBe(1);
    expect(s.engine.screenStore.get().slides[0].id).toBe("far");
    expect(s.motion.at(-1)).toBe("released");
  });

  it("shows a slow download's progress once the hold's limit passed, and its end once the track plays", async () => {
    const s = setup();
    await settle();
    const heard = screenWatch(s);
    s.actions.onPlayTracks([web("far")]);
    await vi.advanceTimersByTimeAsync(SCREEN_HOLD_MS - 1);
    expect(heard.count).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(heard.count).toBeGreaterThan(0);
    expect(s.engine.screenStore.get().downloadProgress).toBe(0);
    s.net.body(web("far").audioUrl)!.push(100); // progress is shown as it comes
    await vi.advanceTimersByTimeAsync(0);

    const before = heard.count;
    await endDownload(s, web("far").audioUrl, { pushed: true });
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    expect(s.engine.screenStore.get().downloadProgress).toBe(100);
    expect(heard.count).toBe(before);
    s.audio.dispatchEvent(new Event("playing"));
    expect(heard.count).toBe(before + 1);
  });
});

describe("changing tracks without a gap", () => {
  it("loads the next track into the standby element and swaps to it at the end", async () => {
    const s = setup({ standby: true });
    for (const id of ["1", "2", "3"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    const first = s.audio;
    const standby = s.standbyAudio!;
    expect(first.getAttribute("src")).toMatch(/^blob:/);
    first.dispatchEvent(new Event("timeupdate"));
    const prepared = standby.getAttribute("src");
    expect(prepared).toMatch(/^blob:/);
    first.dispatchEvent(new Event("ended"));
    await settle();
    expect(active(s).id).toBe("2");
    expect(s.store.get().audioElement).toBe(standby);
    expect(standby.getAttribute("src")).toBe(prepared);
    expect(standby.paused).toBe(false);
    expect(first.getAttribute("src")).toBeNull();
    // The element that finished now loads the track after, and only the playing one counts.
    standby.dispatchEvent(new Event("timeupdate"));
    expect(first.getAttribute("src")).toMatch(/^blob:/);
    first.dispatchEvent(new Event("ended"));
    await settle();
    expect(active(s).id).toBe("2");
  });

  it("starts the next track at volume 0 before the end and raises it as it takes over", async () => {
    const s = setup({ standby: true });
    for (const id of ["1", "2", "3"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    s.actions.setVolume(0.7);
    const first = s.audio;
    const standby = s.standbyAudio!;
    Object.defineProperty(first, "duration", { configurable: true, value: 100 });
    first.currentTime = 99.8;
    first.dispatchEvent(new Event("timeupdate"));
    await settle();
    // Running, but silent by its volume and never muted; the first track is still the one heard.
    expect(standby.paused).toBe(false);
    expect(standby.volume).toBe(0);
    expect(standby.muted).toBe(false);
    expect(s.store.get().audioElement).toBe(first);
    expect(active(s).id).toBe("1");

    // The end: the element pauses there, a last time update, then "ended".
    Object.defineProperty(first, "ended", { configurable: true, value: true });
    first.pause();
    first.dispatchEvent(new Event("timeupdate"));
    expect(standby.paused).toBe(false);
    s.store.set({ needsTap: true });
    first.dispatchEvent(new Event("ended"));
    expect(active(s).id).toBe("2");
    expect(s.store.get().audioElement).toBe(standby);
    expect(standby.volume).toBe(0.7);
    expect(standby.muted).toBe(false);
    expect(standby.paused).toBe(false);
    // It plays already, so no "playing" comes: its start is reported at the change.
    expect(s.store.get().needsTap).toBe(false);
    expect(s.played).toEqual(["1"]);
  });

  it("stops the silent start when the person pauses before the end", async () => {
    const s = setup({ standby: true });
    for (const id of ["1", "2", "3"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    Object.defineProperty(s.audio, "duration", { configurable: true, value: 100 });
    s.audio.currentTime = 99.8;
    s.audio.dispatchEvent(new Event("timeupdate"));
    await settle();
    expect(s.standbyAudio!.paused).toBe(false);
    s.actions.setPlaying(false);
    await settle(PAUSE_GRACE_MS);
    expect(s.standbyAudio!.paused).toBe(true);
    expect(s.standbyAudio!.currentTime).toBe(0);
    expect(active(s).id).toBe("1");
  });

  it("gives a standby blob that fails to load its source again, and gives up after the retries", async () => {
    const s = setup({ standby: true });
    for (const id of ["1", "2", "3"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    const standby = s.standbyAudio!;
    s.audio.dispatchEvent(new Event("timeupdate"));
    const prepared = standby.getAttribute("src");
    expect(prepared).toMatch(/^blob:/);
    let loads = 0;
    standby.load = () => void loads++;

    // WebKit's blob flake: error 4 before any metadata, then the same address loads.
    mediaError(standby, 4);
    expect(standby.getAttribute("src")).toBe(prepared);
    expect(loads).toBe(1);
    Object.defineProperty(standby, "error", { configurable: true, get: () => null });
    s.audio.dispatchEvent(new Event("ended"));
    await settle();
    expect(active(s).id).toBe("2");
    expect(s.store.get().audioElement).toBe(standby);
    expect(standby.getAttribute("src")).toBe(prepared);

    // A source that keeps failing is let go; its track loads the usual way at its turn.
    const next = s.audio;
    standby.dispatchEvent(new Event("timeupdate"));
    const third = next.getAttribute("src");
    expect(third).toMatch(/^blob:/);
    for (let i = 0; i < SOURCE_RETRIES; i++) {
      mediaError(next, 4);
      expect(next.getAttribute("src")).toBe(third);
    }
    mediaError(next, 4);
    expect(next.getAttribute("src")).toBeNull();
  });

  it("loads a track the usual way when the standby holds another", async () => {
    const s = setup({ standby: true });
    for (const id of ["1", "2", "3"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    s.audio.dispatchEvent(new Event("timeupdate"));
    s.actions.jumpTo(2);
    await settle();
    expect(s.store.get().audioElement).toBe(s.audio);
    expect(active(s).id).toBe("3");
    expect(s.sources.filter((src) => src.startsWith("blob:"))).toHaveLength(2);
  });
});

describe("fading in after a video", () => {
  it("starts silent and reaches the volume in 3 s", async () => {
    const s = setup();
    await settle();
    s.actions.setVolume(0.8);
    s.engine.videoHooks.requestFadeIn();
    s.cache.putMemory("2", new Blob([new Uint8Array(5)]));
    s.actions.jumpTo(1);
    await settle();
    expect(s.audio.volume).toBeLessThan(0.1);
    await settle(3000);
    expect(s.audio.volume).toBe(0.8);
  });
});

/** Stands in for the feed's IntersectionObserver: the test says which slide is 55 % visible. */
class VisibilityReports {
  static current: VisibilityReports | null = null;
  private readonly elements = new Set<Element>();
  constructor(private readonly callback: IntersectionObserverCallback) {
    VisibilityReports.current = this;
  }
  observe(element: Element) {
    this.elements.add(element);
  }
  unobserve(element: Element) {
    this.elements.delete(element);
  }
  disconnect() {
    this.elements.clear();
  }
  static show(index: number) {
    const self = VisibilityReports.current!;
    const target = [...self.elements].find((element) => (element as HTMLElement).dataset.slideIndex === String(index));
    if (!target) throw new Error(`slide ${index} is not observed`);
    self.callback([{ isIntersecting: true, intersectionRatio: 0.6, target } as unknown as IntersectionObserverEntry], self as never);
  }
}

/** A feed element with one element per slide, registered with the engine as the screen does. */
function attachFeed(s: Setup) {
  const feed = document.createElement("div");
  document.body.append(feed);
  s.actions.attachFeed(feed);
  const attach = () => {
    s.store.get().slides.forEach((_, index) => {
      const element = document.createElement("div");
      element.dataset.slideIndex = String(index);
      feed.append(element);
      s.actions.attachSlide(index, element);
    });
  };
  attach();
  return { feed, attach };
}

describe("a person moving through the feed", () => {
  beforeEach(() => vi.stubGlobal("IntersectionObserver", VisibilityReports));
  afterEach(() => vi.unstubAllGlobals());

  it("grows a channel's feed when a hand scroll reaches its last three slides", async () => {
    const s = setup({ tracks: Array.from({ length: 40 }, (_, i) => web(`c${i}`)) });
    await settle(300);
    const { attach } = attachFeed(s);
    for (let index = 1; index <= 14; index++) {
      VisibilityReports.show(index);
      await settle(80);
      expect(s.store.get().activeIndex).toBe(index);
      attach();
    }
    expect(s.store.get().slides.length).toBeGreaterThanOrEqual(18);
  });

  it("keeps the active slide when a bounce reports it again within 80 ms", async () => {
    const s = setup();
    await settle(300);
    attachFeed(s);
    s.actions.jumpTo(3);
    await settle(300);
    VisibilityReports.show(4);
    await settle(40);
    VisibilityReports.show(3);
    await settle(200);
    expect(s.store.get().activeIndex).toBe(3);
  });

  it("takes up a hand scroll made while a scroll of the feed's own settled", async () => {
    const s = setup();
    await settle(300);
    const { feed } = attachFeed(s);
    // Full-height slides, `shown` the one in the feed's box.
    let shown = 0;
    const box = (top: number) => ({ top, bottom: top + 700, height: 700, left: 0, right: 400, width: 400 }) as DOMRect;
    feed.getBoundingClientRect = () => box(0);
    for (const element of feed.children) {
      const index = Number((element as HTMLElement).dataset.slideIndex);
      (element as HTMLElement).getBoundingClientRect = () => box((index - shown) * 700);
    }
    s.actions.jumpTo(2);
    await settle(50);
    shown = 3; // the wheel moves on while the feed's own scroll settles: its report is held back
    VisibilityReports.show(3);
    await settle(100);
    expect(s.store.get().activeIndex).toBe(2);
    await settle(ADVANCE_SETTLE_MS + 100);
    expect(s.store.get().activeIndex).toBe(3);
  });

  it("keeps a move made while a new feed is still scrolled to its top", async () => {
    const s = setup();
    await settle(300);
    s.actions.onPlayTracks([web("p1"), web("p2"), web("p3")]);
    await settle();
    const { feed } = attachFeed(s);
    // The feed scrolls for real: the slide in its box follows the last scroll asked of it.
    let shown = 0;
    const box = (top: number) => ({ top, bottom: top + 700, height: 700, left: 0, right: 400, width: 400 }) as DOMRect;
    Object.defineProperty(feed, "clientHeight", { value: 700 });
    feed.scrollTo = ((options: ScrollToOptions) => void (shown = Math.round((options.top ?? 0) / 700))) as typeof feed.scrollTo;
    feed.getBoundingClientRect = () => box(0);
    for (const element of feed.children) {
      const index = Number((element as HTMLElement).dataset.slideIndex);
      (element as HTMLElement).getBoundingClientRect = () => box((index - shown) * 700);
    }
    s.actions.jumpTo(1); // "next" at once, before the new feed's second scroll to its top
    await settle(ADVANCE_SETTLE_MS + 300);
    expect(shown).toBe(1);
    expect(s.store.get().activeIndex).toBe(1);
  });

  it("resumes tracking after the last of two overlapping programmatic scrolls", async () => {
    const s = setup();
    await settle(300);
    attachFeed(s);
    s.actions.jumpTo(1);
    await settle(200);
    s.actions.jumpTo(2);
    await settle(150); // the first scroll's settle time is over, the second's is not
    VisibilityReports.show(1); // the smooth scroll passes slide 1 again
    await settle(100);
    expect(s.store.get().activeIndex).toBe(2);
  });
});

describe("the element holds the active slide's track, or nothing", () => {
  it("empties the element while the next track loads: the record and a late end act on nothing", async () => {
    const s = setup();
    s.cache.putMemory("1", new Blob([new Uint8Array(5)]));
    await settle();
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    s.actions.jumpTo(1); // "2" downloads
    await settle();
    expect(s.audio.getAttribute("src")).toBeNull();
    s.actions.togglePlaying();
    s.actions.togglePlaying();
    expect(s.audio.paused).toBe(true);
    s.audio.dispatchEvent(new Event("ended"));
    await settle();
    expect(active(s).id).toBe("2");
    expect(s.played).toEqual([]);
  });

  it.each([
    ["a video saved from the channel video feed", { audioUrl: "", tiktokId: "7300000000000000001", isVideo: true }],
    ["a YouTube video", { audioUrl: "yt:abc", youtubeId: "abc" }],
  ])("stops the music under %s, and its element's end moves nothing", async (_, fields) => {
    const s = setup();
    s.cache.putMemory("m", new Blob([new Uint8Array(5)]));
    s.actions.onPlayTracks([web("m"), { id: "v", title: "Video", ...fields }, web("n")]);
    await settle();
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    s.actions.jumpTo(1);
    await settle();
    expect(s.audio.getAttribute("src")).toBeNull();
    s.audio.dispatchEvent(new Event("ended"));
    await settle();
    expect(active(s).id).toBe("v");
  });

  it("gives a video file from disk its source again after a visit to the video views", async () => {
    const s = setup();
    await settle();
    s.actions.onPlayTracks([{ id: "local_v", title: "Clip", audioUrl: "asset://localhost/%2Fm%2Fclip.mp4", source: "local", isVideo: true }]);
    await settle();
    expect(s.video.getAttribute("src")).toBe("http://127.0.0.1:7/secret/%2Fm%2Fclip.mp4");
    for (const view of ["shorts", "tiktok"] as const) {
      s.actions.setView(view);
      await settle();
      expect(s.video.getAttribute("src")).toBeNull();
      s.actions.setView("library");
      s.actions.setPlaying(true); // the active slide's visibility report when the feed shows again
      await settle();
      expect(s.store.get().videoElementMode).toBe(true);
      expect(s.video.getAttribute("src")).toBe("http://127.0.0.1:7/secret/%2Fm%2Fclip.mp4");
    }
  });
});

/** A media session that keeps the page's handlers, as the desktop's media keys call them. */
function fakeMediaSession() {
  const handlers = new Map<string, MediaSessionActionHandler | null>();
  const session = {
    metadata: null,
    playbackState: "none",
    setActionHandler: (action: string, handler: MediaSessionActionHandler | null) => void handlers.set(action, handler),
  } as unknown as MediaSession;
  const call = (action: string) => handlers.get(action)?.({ action } as MediaSessionActionDetails);
  return { session, call };
}

/** Makes the element report a source still starting (loading, no metadata) until told. */
function startingInPipeline(element: HTMLMediaElement) {
  let readyState = 0;
  Object.defineProperty(element, "readyState", { configurable: true, get: () => readyState });
  Object.defineProperty(element, "networkState", { configurable: true, get: () => 2 });
  return { metadataKnown: () => void (readyState = 1) };
}

describe("a source still starting in the media pipeline", () => {
  // Torn down while it starts, the web view's pipeline can lock the whole page up for good.
  it.each([
    ["its metadata is known", (s: Setup, source: ReturnType<typeof startingInPipeline>) => {
      source.metadataKnown();
      s.audio.dispatchEvent(new Event("loadedmetadata"));
    }],
    ["it failed", (s: Setup) => mediaError(s.audio, 2)],
    ["the settle limit passed", async () => settle(SETTLE_LIMIT_MS)],
  ])("is replaced once %s; meanwhile it is paused and its events move nothing", async (_, settleIt) => {
    const s = setup();
    for (const id of ["1", "2"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    const first = s.audio.getAttribute("src");
    expect(first).toMatch(/^blob:/);
    const source = startingInPipeline(s.audio);
    s.actions.jumpTo(1);
    await settle(SETTLE_LIMIT_MS - 100);
    expect(s.audio.getAttribute("src")).toBe(first);
    expect(s.audio.paused).toBe(true);
    // Late events of the first track speak for nothing.
    s.audio.dispatchEvent(new Event("ended"));
    s.audio.dispatchEvent(new Event("playing"));
    await settle();
    expect(active(s).id).toBe("2");
    expect(s.played).toEqual([]);

    await settleIt(s, source);
    await settle();
    const second = s.audio.getAttribute("src");
    expect(second).toMatch(/^blob:/);
    expect(second).not.toBe(first);
    expect(s.store.get().audioSrc).toBe(second);
    // The start asked for while it waited happens on the new source.
    expect(s.audio.paused).toBe(false);
  });

  it("is given only the last source asked for while it settles", async () => {
    const s = setup();
    for (const id of ["1", "2", "3", "4"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    const source = startingInPipeline(s.audio);
    const given = s.sources.length;
    for (const index of [1, 2, 3]) {
      s.actions.jumpTo(index);
      await settle(100);
    }
    source.metadataKnown();
    s.audio.dispatchEvent(new Event("loadedmetadata"));
    await settle();
    expect(s.sources.slice(given)).toEqual([s.store.get().audioSrc]);
    expect(active(s).id).toBe("4");
  });
});

describe("every way of starting the sound", () => {
  it.each([
    ["media keys", (_s: Setup, keys: ReturnType<typeof fakeMediaSession>) => keys.call("play")],
    ["the record", (s: Setup) => s.actions.togglePlaying()],
    ["the tap prompt", (s: Setup) => s.actions.tapToUnmute()],
  ])("%s after a pause: the element plays at the chosen volume and the audio context is woken", async (_, play) => {
    const keys = fakeMediaSession();
    const s = setup({ mediaSession: keys.session });
    for (const id of ["1", "2"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    s.actions.setVolume(0.7);
    // A video hands over with a fade-in, and the platform refuses that start.
    s.engine.videoHooks.requestFadeIn();
    const refuse = vi.spyOn(s.audio, "play").mockRejectedValueOnce(Object.assign(new Error("no"), { name: "NotAllowedError" }));
    s.actions.jumpTo(1);
    await settle();
    refuse.mockRestore();
    expect(s.audio.volume).toBe(0.7); // a refused start never leaves volume 0 under the slider
    keys.call("pause");
    await settle();
    expect(s.audio.paused).toBe(true);
    const resumesBefore = s.contextResumes.length;
    play(s, keys);
    await settle();
    expect(s.audio.paused).toBe(false);
    expect(s.audio.volume).toBe(0.7);
    expect(s.contextResumes.length).toBeGreaterThan(resumesBefore);
  });
});

/** Moves the clock in small steps, so the media events between timers keep their order. */
async function settleInSteps(ms: number, step = 250) {
  for (let spent = 0; spent < ms; spent += step) await settle(step);
}

describe("with the services unreachable", () => {
  it("rests after one round of failures, retries with a growing wait, and at once when online", async () => {
    const s = setup({ streamsFail: true });
    s.net.network.offline = true;
    await settleInSteps(60_000);
    const state = s.store.get();
    expect(state.offline).toBe(true);
    expect(state.playing).toBe(false);
    expect(state.slides).toHaveLength(8); // skipping added no slides
    // Resting: only the retries ask the network, each after a longer wait.
    const resting = s.net.calls.length;
    await settleInSteps(60_000);
    const retries = s.net.calls.length - resting;
    expect(retries).toBeGreaterThan(0);
    expect(retries).toBeLessThanOrEqual(3 * 4);
    // The browser is online again: one retry at once, and the track plays.
    s.net.network.offline = false;
    const before = s.net.calls.length;
    s.events.dispatchEvent(new Event("online"));
    await settle();
    expect(s.net.calls.length).toBeGreaterThan(before);
    expect(s.store.get().playing).toBe(true);
    const body = s.net.body(active(s).audioUrl)!;
    body.push(100);
    body.end();
    await settle();
    s.audio.dispatchEvent(new Event("playing"));
    expect(s.store.get().offline).toBe(false);
  });

  it("grows the channel's feed once a held track plays after skips held its growth back", async () => {
    const s = setup({ streamsFail: true, tracks: Array.from({ length: 20 }, (_, i) => web(`c${i}`)) });
    await settle();
    s.net.network.offline = true;
    const held = s.store.get().slides[5].id; // among the last three
    s.cache.putMemory(held, new Blob([new Uint8Array(5)]));
    // The media pipeline reports "playing" a while after the start (the test says when).
    const play = s.audio.play.bind(s.audio);
    s.audio.play = () => (s.audio.getAttribute("src")?.startsWith("blob:") ? new Promise<void>(() => {}) : play());
    s.actions.jumpTo(4); // fails and is skipped: the next one becomes active, growth held back
    for (let ms = 0; ms < 2_000 && active(s).id !== held; ms += 10) await settle(10);
    expect(active(s).id).toBe(held);
    expect(s.store.get().slides).toHaveLength(8);
    s.audio.dispatchEvent(new Event("playing"));
    await settle();
    expect(s.store.get().slides).toHaveLength(13);
  });

  it("keeps playing the tracks it holds, skipping the others", async () => {
    const s = setup({ streamsFail: true });
    for (const id of ["3", "6"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    s.net.network.offline = true;
    await settleInSteps(5_000);
    expect(active(s).id).toBe("3");
    s.audio.dispatchEvent(new Event("playing"));
    s.audio.dispatchEvent(new Event("ended"));
    await settleInSteps(5_000);
    expect(active(s).id).toBe("6");
    expect(s.store.get().offline).toBe(false);
    expect(s.store.get().playing).toBe(true);
  });
});

describe("a track whose preload still runs", () => {
  it("shows the preload's progress when it becomes the playing track", async () => {
    const s = setup();
    s.cache.putMemory("1", new Blob([new Uint8Array(5)]));
    await settle();
    const preload = s.net.body(web("2").audioUrl)!; // preloaded quietly
    preload.push(30);
    await settle();
    s.actions.jumpTo(1);
    await settle();
    expect(s.store.get().downloadProgress).toBe(0);
    preload.push(40);
    await settle();
    expect(s.store.get().downloadProgress).toBe(70);
    preload.push(30);
    preload.end();
    await settle();
    expect(s.store.get().downloadProgress).toBe(100);
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
  });
});

describe("audio from memory held by the desktop host", () => {
  const base = `http://127.0.0.1:4000/${"ab".repeat(32)}/`;

  /** The host's route: PUTs wait for `answer`, and every request is recorded. */
  function hostRoute(status = 204) {
    const requests: string[] = [];
    const waiting: (() => void)[] = [];
    const fetch = (url: string, init?: RequestInit) => {
      requests.push(`${init?.method ?? "GET"} ${url.slice(base.length)}`);
      if (init?.method !== "PUT") return Promise.resolve(new Response(null, { status: 204 }));
      return new Promise<Response>((resolve) => waiting.push(() => resolve(new Response(null, { status }))));
    };
    const warnings: unknown[][] = [];
    const openBlob = createHeldBlobs({ base: async () => base, fetch, warn: (...args) => warnings.push(args) });
    return { openBlob, requests, warnings, answer: () => waiting.splice(0).forEach((go) => go()) };
  }

  it("plays the track and its standby over the route and lets each go once no element holds it", async () => {
    const host = hostRoute();
    const s = setup({ standby: true, openBlob: host.openBlob });
    for (const id of ["1", "2", "3"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)], { type: "audio/mpeg" }));
    await settle();
    expect(s.audio.getAttribute("src")).toBeNull(); // nothing plays before the host holds it
    host.answer();
    await settle();
    const first = s.audio.getAttribute("src")!;
    expect(first.startsWith(`${base}held/`)).toBe(true);
    expect(s.store.get().audioSrc).toBe(first);

    s.audio.dispatchEvent(new Event("timeupdate"));
    await settle();
    host.answer();
    await settle();
    const standby = s.standbyAudio!;
    const prepared = standby.getAttribute("src")!;
    expect(prepared.startsWith(`${base}held/`)).toBe(true);
    expect(prepared).not.toBe(first);

    s.audio.dispatchEvent(new Event("ended"));
    await settle();
    expect(s.store.get().audioElement).toBe(standby);
    expect(standby.getAttribute("src")).toBe(prepared);
    expect(host.requests).toContain(`DELETE ${first.slice(base.length)}`);
    expect(host.requests.filter((r) => r.startsWith("DELETE"))).toHaveLength(1);
  });

  it("gives a clicked track to the spare element and empties the one that played only after it started", async () => {
    const host = hostRoute();
    const s = setup({ standby: true, spare: true, openBlob: host.openBlob });
    const elements = [s.audio, s.standbyAudio!, s.spareAudio!];
    document.body.append(...elements);
    for (const id of ["1", "9", "8"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)], { type: "audio/mpeg" }));
    await settle();
    host.answer();
    await settle();
    const first = s.audio;
    const firstSource = first.getAttribute("src")!;
    const pauses = vi.spyOn(first, "pause");

    s.actions.onPlayTracks([web("9")], 0);
    await settle();
    host.answer();
    await settle();
    const playing = s.store.get().audioElement!;
    expect(playing).toBe(s.spareAudio);
    expect(playing.getAttribute("src")).toBe(s.store.get().audioSrc);
    expect(document.querySelector("audio")).toBe(playing); // automation finds the playing one first
    // The element that played is paused at once, but keeps its source for now.
    expect(pauses).toHaveBeenCalled();
    expect(first.getAttribute("src")).toBe(firstSource);
    expect(host.requests).not.toContain(`DELETE ${firstSource.slice(base.length)}`);
    // Its late events speak for no track and touch no other element.
    mediaError(first, 4);
    first.dispatchEvent(new Event("ended"));
    await settle();
    expect(active(s).id).toBe("9");
    expect(s.warnings).toEqual([]);

    await settle(RETIRE_AFTER_MS);
    expect(first.getAttribute("src")).toBeNull();
    expect(host.requests).toContain(`DELETE ${firstSource.slice(base.length)}`);

    // The emptied element is the spare for the next click; a click while none is free empties
    // the playing element on the spot.
    s.actions.onPlayTracks([web("8")], 0);
    await settle();
    host.answer();
    await settle();
    expect(s.store.get().audioElement).toBe(first);
    const eighth = first.getAttribute("src")!;
    s.actions.onPlayTracks([web("9")], 0);
    await settle();
    expect(first.getAttribute("src")).toBeNull();
    expect(s.store.get().audioElement).toBe(first);
    expect(host.requests).toContain(`DELETE ${eighth.slice(base.length)}`);
    elements.forEach((element) => element.remove());
  });

  it("lets go of a track the host answers for after another one became active", async () => {
    const host = hostRoute();
    const s = setup({ openBlob: host.openBlob });
    for (const id of ["1", "2"]) s.cache.putMemory(id, new Blob([new Uint8Array(5)]));
    await settle();
    s.actions.advance();
    await settle(ADVANCE_SETTLE_MS);
    host.answer();
    await settle();
    const puts = host.requests.filter((r) => r.startsWith("PUT")).map((r) => r.slice(4));
    expect(puts).toHaveLength(2);
    expect(host.requests).toContain(`DELETE ${puts[0]}`);
    expect(s.audio.getAttribute("src")).toBe(`${base}${puts[1]}`);
    expect(active(s).id).toBe("2");
  });

  it("holds the screen for a clicked track in memory while the host takes it and until it plays", async () => {
    const host = hostRoute();
    const s = setup({ openBlob: host.openBlob });
    await settle();
    s.cache.putMemory("m", new Blob([new Uint8Array(5)]));
    const heard = { count: 0 };
    s.engine.screenStore.subscribe(() => heard.count++);
    s.actions.onPlayTracks([web("m"), web("n")]);
    await vi.advanceTimersByTimeAsync(SCREEN_HOLD_MS / 2);
    expect(heard.count).toBe(0); // the redraw waits for the hand-over
    host.answer();
    await settle();
    expect(s.audio.getAttribute("src")).toMatch(/\/held\//);
    expect(heard.count).toBe(0);
    s.audio.dispatchEvent(new Event("playing"));
    expect(heard.count).toBe(1);
  });

  it("plays from a blob when the host refuses to hold the track", async () => {
    const host = hostRoute(413);
    const s = setup({ openBlob: host.openBlob });
    s.cache.putMemory("1", new Blob([new Uint8Array(5)]));
    await settle();
    host.answer();
    await settle();
    expect(s.audio.getAttribute("src")).toMatch(/^blob:/);
    expect(host.warnings).toHaveLength(1);
  });
});
