// @vitest-environment node
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createCatalogueLoader, isCommunityChannelKey } from "../../library/catalogue";
import { readChannelVideoItems } from "../../library/channelVideos";
import { communityEntryToTrack, videoItemToTrack } from "../../library/trackMapping";
import { createCommunityClient } from "../../api/communityClient";
import { startRecordingServer, type RecordingServer } from "../support/recordingServer";
import { fakeTokens } from "../support/tokens";

const fixture = (path: string) => readFileSync(new URL(`../fixtures${path}`, import.meta.url), "utf8");

let server: RecordingServer;
beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.on("*", { status: 404, body: "missing" });
  server.on("GET /data/music/mini-collection.json", { body: fixture("/data/music/mini-collection.json"), contentType: "application/json" });
});

function loader() {
  const community = createCommunityClient({ base: server.base, tokens: fakeTokens(null), events: new EventTarget() });
  return createCatalogueLoader({
    fetch: (path) => fetch(server.base + path),
    communityTracks: community.fetchChannelTracksReply,
  });
}

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("channel keys", () => {
  it.each([
    [UUID, true],
    [UUID.toUpperCase(), true],
    ["background-music", false],
    ["0f8fad5b-d9cb-469f-a165-70867728950", false],
    ["user_ch_abc", false],
  ])("%s is a community channel: %s", (key, expected) => expect(isCommunityChannelKey(key)).toBe(expected));
});

describe("built-in collections", () => {
  it("keeps every entry, repeats included, and adds thumbnailUrl from coverUrl", async () => {
    const tracks = await loader()("mini-collection");
    expect(tracks).toHaveLength(4);
    expect(tracks[0].id).toBe(tracks[1].id);
    expect(tracks[0]).toMatchObject({ topicSlug: "travel", licenseUrl: expect.any(String), thumbnailUrl: expect.stringContaining("trackid=1234") });
    expect(tracks[1].thumbnailUrl).toBeNull();
    expect(tracks[2]).toMatchObject({ title: "", artist: "", durationSec: 0 });
    expect(tracks[3]).toMatchObject({ facebookId: "55", facebookIsReel: true });
    expect(server.requests[0].url).toBe("/data/music/mini-collection.json");
  });

  it("caches a success for the page's lifetime", async () => {
    const load = loader();
    const first = await load("mini-collection");
    expect(await load("mini-collection")).toBe(first);
    expect(server.requests).toHaveLength(1);
  });

  it.each([
    ["a missing file", { status: 404, body: "no" }],
    ["invalid JSON", { status: 200, body: "{not json" }],
  ])("gives an empty list for %s and tries again next time", async (_name, reply) => {
    server.on("GET /data/music/broken.json", reply);
    const load = loader();
    expect(await load("broken")).toEqual([]);
    server.on("GET /data/music/broken.json", { body: { tracks: [{ id: "1", title: "t", audioUrl: "yt:x" }] } });
    expect(await load("broken")).toEqual([{ id: "1", title: "t", audioUrl: "yt:x", thumbnailUrl: undefined, youtubeId: "x" }]);
    expect(server.requests).toHaveLength(2);
  });

  it("a file without tracks is a cached empty list", async () => {
    server.on("GET /data/music/empty.json", { body: {} });
    const load = loader();
    expect(await load("empty")).toEqual([]);
    expect(await load("empty")).toEqual([]);
    expect(server.requests).toHaveLength(1);
  });

  it("gives an empty list when the network fails", async () => {
    const load = createCatalogueLoader({
      fetch: () => fetch("http://127.0.0.1:9/data/music/x.json"),
      communityTracks: async () => ({ ok: true, tracks: [] }),
    });
    expect(await load("x")).toEqual([]);
  });
});

describe("community channels", () => {
  it("asks the community service for a UUID key in either case", async () => {
    server.on(`GET /api/music/channel-tracks/${UUID.toUpperCase()}`, {
      body: { tracks: [{ track_id: "t1", title: "Song", audio_url: "yt:abc", duration_sec: 200, thumbnail_url: "th" }] },
    });
    const tracks = await loader()(UUID.toUpperCase());
    expect(tracks).toEqual([
      { id: "t1", title: "Song", artist: "", audioUrl: "yt:abc", durationSec: 200, source: "youtube", thumbnailUrl: "th", youtubeId: "abc", tiktokId: undefined, facebookId: undefined },
    ]);
  });

  it("does not cache a failed status", async () => {
    server.on(`GET /api/music/channel-tracks/${UUID}`, { status: 500, body: {} });
    const load = loader();
    expect(await load(UUID)).toEqual([]);
    server.on(`GET /api/music/channel-tracks/${UUID}`, { body: { tracks: [] } });
    expect(await load(UUID)).toEqual([]);
    expect(await load(UUID)).toEqual([]);
    expect(server.requests).toHaveLength(2);
  });

  it.each([
    ["fbreel prefix", { audio_url: "fbreel:1" }, true],
    ["fb prefix with facebookId", { audio_url: "fb:1", facebookId: "1" }, undefined],
    ["https URL with facebookId", { audio_url: "https://x/a.mp3", facebookId: "1" }, true],
    ["yt prefix", { audio_url: "yt:1" }, undefined],
    ["fb prefix alone", { audio_url: "fb:1" }, undefined],
  ])("facebookIsReel for %s is %s", (_name, entry, expected) => {
    const track = communityEntryToTrack({ id: "x", title: "t", ...entry });
    expect(track.facebookIsReel).toBe(expected);
    expect("facebookIsReel" in track).toBe(expected !== undefined);
  });

  it("prefers camel-case members", () => {
    expect(
      communityEntryToTrack({ id: "a", track_id: "b", title: "t", audioUrl: "yt:1", audio_url: "yt:2", durationSec: 3, duration_sec: 4, source: "jamendo", thumbnailUrl: "c", thumbnail_url: "d" }),
    ).toMatchObject({ id: "a", audioUrl: "yt:1", durationSec: 3, source: "jamendo", thumbnailUrl: "c" });
  });
});

describe("channel videos", () => {
  it("reads the registry's channels in order, keeps playable items and skips failed channels", async () => {
    server.on("GET /data/channels/chan-a.json", { body: fixture("/data/channels/chan-a.json"), contentType: "application/json" });
    server.on("GET /data/channels/chan-b.json", { body: fixture("/data/channels/chan-b.json"), contentType: "application/json" });
    const items = await readChannelVideoItems(
      [
        { slug: "missing", name: "Missing" },
        { slug: "chan-a", name: "@chan.a" },
        { slug: "chan-b", name: "@chan.b" },
      ],
      (path) => fetch(server.base + path),
    );
    expect(items).toEqual([
      { id: "7300000000000000001", channelSlug: "chan-a", channelName: "@chan.a", coverUrl: "https://img.example/7300000000000000001/public", videoUrl: "https://v.example/tiktok/chan-a/7300000000000000001.mp4", caption: "hello 🎵" },
      { id: "7300000000000000002", channelSlug: "chan-a", channelName: "@chan.a", coverUrl: "", videoUrl: "https://v.example/tiktok/chan-a/7300000000000000002.mp4", caption: "" },
    ]);
  });

  it.each([
    ["a caption", "nice", "nice"],
    ["no caption", "", "@chan.a"],
  ])("a saved video with %s becomes a Track", (_name, caption, title) => {
    expect(videoItemToTrack({ id: "73", channelSlug: "chan-a", channelName: "@chan.a", coverUrl: "c", videoUrl: "v", caption })).toEqual({
      id: "73", title, artist: "@chan.a", audioUrl: "", durationSec: 0, source: "tiktok", thumbnailUrl: "c", tiktokId: "73", isVideo: true,
    });
  });
});
