// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createCommunityClient } from "../../api/communityClient";
import { PLAYLISTS_UPDATED, onPlaylistsUpdated } from "../../api/playlistEvents";
import { startRecordingServer, type RecordingServer } from "../support/recordingServer";
import { fakeTokens } from "../support/tokens";

let server: RecordingServer;
let events: EventTarget;
let raised: number;

beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.on("*", { status: 200, body: { data: null } });
  events = new EventTarget();
  raised = 0;
  onPlaylistsUpdated(() => raised++, events);
});

const client = (token: string | null = "tok") =>
  createCommunityClient({ base: server.base, tokens: fakeTokens(token), events });

const track = { id: "yt_1", title: "Song", audioUrl: "yt:1", artist: "" };

describe("playlist operations", () => {
  it.each([
    ["listPlaylists", (c: ReturnType<typeof client>) => c.listPlaylists(), "GET", "/api/music/playlists", undefined, 0],
    ["createPlaylist", (c: ReturnType<typeof client>) => c.createPlaylist("Mix"), "POST", "/api/music/playlists", { name: "Mix" }, 1],
    ["deletePlaylist", (c: ReturnType<typeof client>) => c.deletePlaylist("p1"), "DELETE", "/api/music/playlists/p1", undefined, 1],
    ["addTrackToPlaylist", (c: ReturnType<typeof client>) => c.addTrackToPlaylist("p1", track), "POST", "/api/music/playlists/p1/tracks", { track }, 1],
    ["addTrackToPlaylist silent", (c: ReturnType<typeof client>) => c.addTrackToPlaylist("p1", track, true), "POST", "/api/music/playlists/p1/tracks", { track }, 0],
    ["removeTrackFromPlaylist", (c: ReturnType<typeof client>) => c.removeTrackFromPlaylist("p/1", "a/b#c"), "DELETE", "/api/music/playlists/p/1/tracks/a%2Fb%23c", undefined, 1],
    ["renameTrackInPlaylist", (c: ReturnType<typeof client>) => c.renameTrackInPlaylist("p1", "t 1", "  New name \n"), "PATCH", "/api/music/playlists/p1/tracks/t%201", { title: "New name" }, 1],
  ] as const)("%s sends its signed request and raises the event %i time(s)", async (_name, call, method, url, body, events) => {
    server.on("POST /api/music/playlists", { body: { data: { id: "p1", name: "Mix" } } });
    await call(client());
    const [req] = server.requests;
    expect(req.method).toBe(method);
    expect(req.url).toBe(url);
    expect(req.headers.authorization).toBe("Bearer tok");
    if (body === undefined) {
      expect(req.body).toBe("");
      expect(req.headers["content-type"]).toBeUndefined();
    } else {
      expect(JSON.parse(req.body)).toEqual(body);
      expect(req.headers["content-type"]).toBe("application/json");
    }
    expect(raised).toBe(events);
  });

  it("unwraps data, and gives an empty list when it is absent", async () => {
    server.on("GET /api/music/playlists", { body: { data: [{ id: "p1", name: "A" }] } });
    expect(await client().listPlaylists()).toEqual([{ id: "p1", name: "A" }]);
    server.on("GET /api/music/playlists", { body: {} });
    expect(await client().listPlaylists()).toEqual([]);
  });

  it("raises the event before createPlaylist hands back the new playlist", async () => {
    server.on("POST /api/music/playlists", { body: { data: { id: "p9", name: "New" } } });
    const order: string[] = [];
    onPlaylistsUpdated(() => order.push("event"), events);
    const created = client().createPlaylist("New").then((p) => order.push("result:" + p.id));
    await created;
    expect(order).toEqual(["event", "result:p9"]);
  });

  it.each([
    [{ status: 403, body: { error: "Forbidden here" } }, "Forbidden here"],
    [{ status: 403, body: "<html>" }, "Failed to load playlists"],
    [{ status: 500, body: { error: "" } }, "Failed to load playlists"],
    [{ status: 500, body: { error: { code: 7 } } }, '{"code":7}'],
  ])("a failed listPlaylists %j fails with %s", async (reply, message) => {
    server.on("GET /api/music/playlists", reply);
    await expect(client().listPlaylists()).rejects.toThrow(message);
  });

  it("never raises the event for a failed change", async () => {
    server.on("POST /api/music/playlists/p1/tracks", { status: 500, body: {} });
    await expect(client().addTrackToPlaylist("p1", track)).rejects.toThrow("Failed to add track to playlist");
    server.on("DELETE /api/music/playlists/p1", { status: 404, body: { error: "Gone" } });
    await expect(client().deletePlaylist("p1")).rejects.toThrow("Gone");
    expect(raised).toBe(0);
  });

  it("fails with Not authenticated without a request when nobody is signed in", async () => {
    await expect(client(null).createPlaylist("x")).rejects.toThrow("Not authenticated");
    await expect(client(null).listPlaylists()).rejects.toThrow("Not authenticated");
    expect(server.requests).toHaveLength(0);
    expect(raised).toBe(0);
  });

  it("fails with the platform's error when a success reply is not JSON", async () => {
    server.on("GET /api/music/playlists", { status: 200, body: "plain" });
    await expect(client().listPlaylists()).rejects.toThrow(SyntaxError);
  });
});

describe("channel operations that need a user", () => {
  it.each([
    ["publish with a form", (c: ReturnType<typeof client>) => c.publishChannel("p1", { name: "N", accent: "#fff", description: "", genre: "g", mood: "m", tags: ["a"] }), "POST", "/api/music/publish/p1", { action: "publish", name: "N", accent: "#fff", description: "", genre: "g", mood: "m", tags: ["a"] }],
    ["publish without a form", (c: ReturnType<typeof client>) => c.publishChannel("p1"), "POST", "/api/music/publish/p1", { action: "publish" }],
    ["update metadata", (c: ReturnType<typeof client>) => c.updateChannelMetadata("p1", { name: "M" }), "PATCH", "/api/music/publish/p1", { name: "M" }],
    ["unpublish", (c: ReturnType<typeof client>) => c.unpublishChannel("p1"), "POST", "/api/music/publish/p1", { action: "unpublish" }],
    ["like", (c: ReturnType<typeof client>) => c.toggleChannelLike("c1", false), "POST", "/api/music/channel-like", { channelId: "c1", action: "like" }],
    ["unlike", (c: ReturnType<typeof client>) => c.toggleChannelLike("c1", true), "POST", "/api/music/channel-like", { channelId: "c1", action: "unlike" }],
  ] as const)("%s", async (_name, call, method, url, body) => {
    await call(client());
    expect(server.requests[0]).toMatchObject({ method, url });
    expect(JSON.parse(server.requests[0].body)).toEqual(body);
    expect(server.requests[0].headers.authorization).toBe("Bearer tok");
    await expect(call(client(null))).rejects.toThrow("Not authenticated");
    expect(server.requests).toHaveLength(1);
    expect(raised).toBe(0);
  });

  it("gives the like reply itself", async () => {
    server.on("POST /api/music/channel-like", { body: { totalLikes: 3, hasLiked: true } });
    expect(await client().toggleChannelLike("c1", false)).toEqual({ totalLikes: 3, hasLiked: true });
  });

  it.each([
    [{ status: 400, body: { error: "Playlist is empty" } }, "Playlist is empty"],
    [{ status: 500, body: "x" }, "Failed to publish channel"],
  ])("a failed publish %j fails with %s", async (reply, message) => {
    server.on("POST /api/music/publish/p1", reply);
    await expect(client().publishChannel("p1")).rejects.toThrow(message);
  });
});

describe("reportChannel", () => {
  it("sends the signed report and counts any status as done", async () => {
    server.on("POST /api/music/report-channel", { status: 500, body: "broken" });
    await expect(client().reportChannel("c1", "Chan", "spam", "")).resolves.toBeUndefined();
    expect(JSON.parse(server.requests[0].body)).toEqual({ channelId: "c1", channelName: "Chan", reason: "spam", details: "" });
    expect(server.requests[0].headers.authorization).toBe("Bearer tok");
  });
});

describe("open operations", () => {
  it("reportTrackPlayed sends nothing for an empty id and never fails", async () => {
    const c = client(null);
    c.reportTrackPlayed("");
    c.reportTrackPlayed(undefined);
    const unreachable = createCommunityClient({ base: "http://127.0.0.1:9", tokens: fakeTokens(null), events });
    expect(unreachable.reportTrackPlayed("t1")).toBeUndefined();
    c.reportTrackPlayed("t1");
    await expect.poll(() => server.requests.length).toBe(1);
    expect(server.requests[0]).toMatchObject({ method: "POST", url: "/api/music/track-played", body: '{"trackId":"t1"}' });
    expect(server.requests[0].headers.authorization).toBeUndefined();
  });

  it("fetchTrackPlays asks for the first 100 of 150 ids, joined and encoded", async () => {
    server.on("GET /api/music/track-plays", { body: { data: { "1": 5 } } });
    const ids = Array.from({ length: 150 }, (_, i) => String(i));
    expect(await client(null).fetchTrackPlays(ids)).toEqual({ "1": 5 });
    expect(server.requests[0].url).toBe("/api/music/track-plays?ids=" + ids.slice(0, 100).join("%2C"));
  });

  it.each([
    ["no ids", [], undefined],
    ["a failed status", ["a"], { status: 500, body: { data: { a: 1 } } }],
    ["a body that is not JSON", ["a"], { status: 200, body: "x" }],
  ] as const)("fetchTrackPlays with %s gives an empty map", async (_name, ids, reply) => {
    if (reply) server.on("GET /api/music/track-plays", reply);
    expect(await client(null).fetchTrackPlays([...ids])).toEqual({});
    if (ids.length === 0) expect(server.requests).toHaveLength(0);
  });

  it("listPublicChannels sends the user id form-encoded, or no query", async () => {
    server.on("GET /api/music/public-channels", { body: { data: [{ id: "c" }] } });
    expect(await client(null).listPublicChannels()).toEqual([{ id: "c" }]);
    await client(null).listPublicChannels("user one@x");
    expect(server.requests.map((r) => r.url)).toEqual([
      "/api/music/public-channels",
      "/api/music/public-channels?userId=user+one%40x",
    ]);
    server.on("GET /api/music/public-channels", { status: 503, body: "down" });
    expect(await client(null).listPublicChannels()).toEqual([]);
  });

  it("fetchChannelStats sends ids=k1%2Ck2&userId=…", async () => {
    server.on("GET /api/music/channel-stats", { body: { data: { k1: { totalLikes: 1, hasLiked: false } } } });
    expect(await client(null).fetchChannelStats(["k1", "k2"], "u 1")).toEqual({ k1: { totalLikes: 1, hasLiked: false } });
    expect(server.requests[0].url).toBe("/api/music/channel-stats?ids=k1%2Ck2&userId=u+1");
    expect(await client(null).fetchChannelStats([])).toEqual({});
    expect(server.requests).toHaveLength(1);
    server.on("GET /api/music/channel-stats", { status: 500, body: {} });
    expect(await client(null).fetchChannelStats(["k1"])).toEqual({});
  });

  it("the open reads fail with the platform's error when the service is unreachable", async () => {
    const unreachable = createCommunityClient({ base: "http://127.0.0.1:9", tokens: fakeTokens(null), events });
    await expect(unreachable.listPublicChannels()).rejects.toThrow();
    await expect(unreachable.fetchChannelStats(["a"])).rejects.toThrow();
    expect(await unreachable.fetchTrackPlays(["a"])).toEqual({});
  });

  it("fetchChannelTracks reads the unwrapped tracks member", async () => {
    server.on("GET /api/music/channel-tracks/c1", { body: { tracks: [{ id: "1" }] } });
    expect(await client(null).fetchChannelTracks("c1")).toEqual([{ id: "1" }]);
    server.on("GET /api/music/channel-tracks/c1", { body: {} });
    expect(await client(null).fetchChannelTracks("c1")).toEqual([]);
    server.on("GET /api/music/channel-tracks/c1", { status: 404, body: {} });
    expect(await client(null).fetchChannelTracks("c1")).toEqual([]);
  });
});

describe("replies that are not what they should be", () => {
  it.each([[{}], [{ data: null }], [{ data: "p1" }], [{ data: { name: "No id" } }], [{ data: { id: "" } }], [null]])(
    "a create reply %j is a failed create, and no change is announced",
    async (body) => {
      server.on("POST /api/music/playlists", { status: 201, body: JSON.stringify(body), contentType: "application/json" });
      await expect(client().createPlaylist("Mix")).rejects.toThrow("Failed to create playlist");
      expect(raised).toBe(0);
    },
  );

  it.each([
    ["listPlaylists", "GET /api/music/playlists", { data: { id: "p1" } }, (c: ReturnType<typeof client>) => c.listPlaylists()],
    ["listPublicChannels", "GET /api/music/public-channels", { data: "channels" }, (c: ReturnType<typeof client>) => c.listPublicChannels()],
    ["fetchChannelTracks", "GET /api/music/channel-tracks/c1", { tracks: { id: "1" } }, (c: ReturnType<typeof client>) => c.fetchChannelTracks("c1")],
  ] as const)("%s gives an empty list for a reply whose list is not a list", async (_name, route, body, call) => {
    server.on(route, { body });
    expect(await call(client())).toEqual([]);
  });

  it("channel statistics are numbers or zero, and liked is true or false", async () => {
    server.on("GET /api/music/channel-stats", {
      body: {
        data: {
          ok: { totalLikes: 3, hasLiked: true },
          text: { totalLikes: "7", hasLiked: "yes" },
          odd: { totalLikes: null, hasLiked: 1 },
          negative: { totalLikes: -2, hasLiked: false },
          gone: null,
          bare: 5,
        },
      },
    });
    expect(await client(null).fetchChannelStats(["ok"])).toEqual({
      ok: { totalLikes: 3, hasLiked: true },
      text: { totalLikes: 0, hasLiked: false },
      odd: { totalLikes: 0, hasLiked: false },
      negative: { totalLikes: 0, hasLiked: false },
    });
    server.on("GET /api/music/channel-stats", { body: { data: [1, 2] } });
    expect(await client(null).fetchChannelStats(["ok"])).toEqual({});
  });

  it("play counts keep numbers only", async () => {
    server.on("GET /api/music/track-plays", { body: { data: { a: 4, b: "9", c: null } } });
    expect(await client(null).fetchTrackPlays(["a", "b", "c"])).toEqual({ a: 4 });
    server.on("GET /api/music/track-plays", { body: { data: "many" } });
    expect(await client(null).fetchTrackPlays(["a"])).toEqual({});
  });
});

it("the event has the page-wide name", () => {
  expect(PLAYLISTS_UPDATED).toBe("music-playlists-updated");
});
