// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createMusicClient } from "../../api/musicClient";
import { startRecordingServer, type RecordingServer } from "../support/recordingServer";
import { fakeTokens } from "../support/tokens";

let server: RecordingServer;
beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
});

const client = (token: string | null = "tok-1", now = () => 1700000000123) =>
  createMusicClient({ base: server.base, tokens: fakeTokens(token), now });

describe("searchMusic", () => {
  it("sends the encoded query, the limit, the time stamp and the bearer token", async () => {
    const results = [{ youtube_id: "abc", title: "T", artist: "A", duration_sec: 10, thumbnail: "x" }];
    server.on("GET /api/v1/music/search", { body: results });
    expect(await client().searchMusic("rock & roll")).toEqual(results);
    const [req] = server.requests;
    expect(req.url).toBe("/api/v1/music/search?q=rock%20%26%20roll&limit=10&_t=1700000000123");
    expect(req.headers.authorization).toBe("Bearer tok-1");
  });

  it("sends nothing when nobody is signed in", async () => {
    await expect(client(null).searchMusic("x")).rejects.toThrow("Not authenticated");
    expect(server.requests).toHaveLength(0);
  });

  it.each([
    [{ status: 500, body: "<html>oops</html>" }, "Search failed"],
    [{ status: 401, body: { detail: "Token expired" } }, "Token expired"],
    [{ status: 400, body: { detail: "" } }, "Search failed"],
    [{ status: 422, body: { detail: [{ msg: "bad" }] } }, '[{"msg":"bad"}]'],
  ])("a failed reply %j fails with %s", async (reply, message) => {
    server.on("GET /api/v1/music/search", reply);
    await expect(client().searchMusic("x")).rejects.toThrow(message);
  });

  it("fails with the platform's error when a success reply is not JSON", async () => {
    server.on("GET /api/v1/music/search", { status: 200, body: "not json" });
    await expect(client().searchMusic("x")).rejects.toThrow(SyntaxError);
  });
});

describe("replies that are not what they should be", () => {
  it.each([[{ results: [] }], [null], ["text"], [7]])("a search reply %j that is not a list fails with Search failed", async (body) => {
    server.on("GET /api/v1/music/search", { body: JSON.stringify(body), contentType: "application/json" });
    await expect(client().searchMusic("x")).rejects.toThrow("Search failed");
  });

  it.each([[{}], [{ public_url: null }], [{ public_url: 5 }], [{ public_url: "" }], [{ public_url: ["u"] }]])(
    "an upload reply %j without a text address is a failed upload",
    async (body) => {
      server.on("GET /files/song.mp3", { body: "ID3-bytes", contentType: "audio/mpeg" });
      server.on("POST /api/v1/music/upload-local", { body });
      await expect(client().uploadLocalTrack(`${server.base}/files/song.mp3`, "song.mp3")).rejects.toThrow("Upload failed");
    },
  );
});

describe("uploadLocalTrack", () => {
  it("sends the file in base64 with the meta defaults and gives the public address", async () => {
    server.on("GET /files/song.mp3", { body: "ID3-bytes", contentType: "audio/mpeg" });
    server.on("POST /api/v1/music/upload-local", { body: { public_url: "https://cdn/x.mp3" } });
    const url = await client().uploadLocalTrack(`${server.base}/files/song.mp3`, "song.mp3", { title: "" });
    expect(url).toBe("https://cdn/x.mp3");
    const upload = server.requests[1];
    expect(upload.headers["content-type"]).toBe("application/json");
    expect(upload.headers.authorization).toBe("Bearer tok-1");
    expect(upload.body).toBe(
      JSON.stringify({
        audio_base64: Buffer.from("ID3-bytes").toString("base64"),
        filename: "song.mp3",
        title: "",
        artist: "",
        duration_sec: 0,
        cover_url: "",
        source_track_id: "",
      }),
    );
  });

  it("uses the file name as title when none is given", async () => {
    server.on("GET /files/a.mp3", { body: "x" });
    server.on("POST /api/v1/music/upload-local", { body: { public_url: "u" } });
    await client().uploadLocalTrack(`${server.base}/files/a.mp3`, "a.mp3", { artist: "B", durationSec: 5 });
    expect(JSON.parse(server.requests[1].body)).toMatchObject({ title: "a.mp3", artist: "B", duration_sec: 5 });
  });

  it("fails before contacting the service when the local file is missing", async () => {
    server.on("GET /files/missing.mp3", { status: 404, body: "no" });
    await expect(client().uploadLocalTrack(`${server.base}/files/missing.mp3`, "missing.mp3")).rejects.toThrow(
      "Cannot read local file: missing.mp3",
    );
    expect(server.requests.map((r) => r.method)).toEqual(["GET"]);
  });

  it.each([
    [{ status: 413, body: { detail: "Too large" } }, "Too large"],
    [{ status: 500, body: "x" }, "Upload failed"],
  ])("a failed upload %j fails with %s", async (reply, message) => {
    server.on("GET /files/b.mp3", { body: "x" });
    server.on("POST /api/v1/music/upload-local", reply);
    await expect(client().uploadLocalTrack(`${server.base}/files/b.mp3`, "b.mp3")).rejects.toThrow(message);
  });
});

describe("fetchTrendingMusic", () => {
  it.each([
    [{ items: [{ youtube_id: "a" }] }, [{ youtube_id: "a" }]],
    [{ data: [{ youtube_id: "b" }] }, [{ youtube_id: "b" }]],
    [{ other: 1 }, []],
  ])("reply %j gives items %j", async (body, items) => {
    server.on("GET /api/v1/trending/music", { body });
    expect((await client(null).fetchTrendingMusic("vi", 30, 60)).items).toEqual(items);
    expect(server.requests[0].url).toBe("/api/v1/trending/music?lang=vi&limit=30&offset=60");
    expect(server.requests[0].headers.authorization).toBeUndefined();
  });
});
