// @vitest-environment node
// The shipped catalogue files (ui/data), read through the UI's own loader and video reader,
// checked against the forms of the collection and channel video files.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { createCatalogueLoader } from "../../library/catalogue";
import { readChannelVideoItems } from "../../library/channelVideos";
import { BUILT_IN_CATEGORIES, STATS_SLUGS, VIDEO_CHANNELS } from "../../library/registries";

const DATA = new URL("../../data/", import.meta.url);

/** Answers "/data/<folder>/<name>.json" from ui/data, like the local UI server does. */
async function serveData(path: string): Promise<Response> {
  const file = new URL("." + path.replace(/^\/data/, ""), DATA);
  if (!existsSync(file)) return new Response("missing", { status: 404 });
  return new Response(readFileSync(file), { headers: { "Content-Type": "application/json" } });
}

const readJson = (folder: string, slug: string) =>
  JSON.parse(readFileSync(new URL(`${folder}/${slug}.json`, DATA), "utf8")) as Record<string, unknown>;
const slugsIn = (folder: string) =>
  readdirSync(new URL(folder + "/", DATA))
    .filter((name) => name.endsWith(".json"))
    .map((name) => name.slice(0, -5));

const loader = () =>
  createCatalogueLoader({ fetch: serveData, communityTracks: async () => ({ ok: false, tracks: [] }) });

const HTTP_URL = /^https?:\/\/[^\s]+$/;
const SHORT_ID = /^\d{19}$/;
const isCoverOrNull = (value: unknown, pattern: RegExp) => value === null || (typeof value === "string" && pattern.test(value));
const byIdAscending = (ids: string[]) => ids.every((id, i) => i === 0 || BigInt(ids[i - 1]) < BigInt(id));

const SHORT_COLLECTIONS = ["nhac-en-chill", "nhac-soi-dong", "nhacviet-tiktok", "rap-tiktok"];

describe("registries", () => {
  it("name a file for every built-in category, statistics slug and video channel", () => {
    const music = slugsIn("music");
    for (const slug of [...BUILT_IN_CATEGORIES.map((c) => c.slug), ...STATS_SLUGS]) expect(music).toContain(slug);
    expect(VIDEO_CHANNELS).toHaveLength(6);
    expect(slugsIn("channels").sort()).toEqual(VIDEO_CHANNELS.map((c) => c.slug).sort());
    expect(music.sort()).toEqual([...STATS_SLUGS].sort());
  });
});

describe("background collection", () => {
  it("loads every entry in the collection form, filed by topic in runs of 9 or 10", async () => {
    const file = readJson("music", "background-music");
    expect(file).toMatchObject({ channelSlug: "background-music", channelName: "Background Music", category: "system" });
    const tracks = await loader()("background-music");
    expect(tracks).toHaveLength(file.totalTracks as number);
    const runs: Array<[string, number]> = [];
    for (const track of tracks) {
      const entry = track as unknown as Record<string, unknown>;
      expect(entry.id).toMatch(/^\d{3,7}$/);
      expect(entry.title).not.toBe("");
      expect(entry.audioUrl).toMatch(new RegExp(`^https?://.+/vocab-audio/${entry.topicSlug}/${entry.id}\\.mp3$`));
      expect(entry.durationSec).toBeGreaterThanOrEqual(84);
      expect(entry.durationSec).toBeLessThanOrEqual(464);
      expect(Number.isInteger(entry.durationSec)).toBe(true);
      expect(entry.licenseUrl).toMatch(HTTP_URL);
      expect(typeof entry.source).toBe("string");
      const cover = entry.coverUrl as string | null;
      if (cover !== null) {
        const query = new URL(cover).searchParams;
        expect([query.get("type"), query.get("id"), query.get("width"), query.get("trackid")]).toEqual(["album", expect.stringMatching(/^\d+$/), "300", entry.id]);
      }
      expect(track.thumbnailUrl).toBe(cover);
      if (runs.at(-1)?.[0] === entry.topicSlug) runs.at(-1)![1]++;
      else runs.push([entry.topicSlug as string, 1]);
    }
    expect(runs).toHaveLength(35);
    expect(runs.every(([, length]) => length === 9 || length === 10)).toBe(true);
    expect(new Set(tracks.map((t) => t.id)).size).toBeLessThan(tracks.length);
    expect(tracks.some((t) => t.thumbnailUrl === null)).toBe(true);
  });
});

describe.each(SHORT_COLLECTIONS)("short-video audio collection %s", (slug) => {
  it("loads in the collection form with consistent recognition counts", async () => {
    const file = readJson("music", slug);
    const tracks = await loader()(slug);
    expect(file).toMatchObject({ channelSlug: slug, category: "system", totalTracks: tracks.length, auddChecked: tracks.length });
    expect(typeof file.channelName).toBe("string");
    expect(byIdAscending(tracks.map((t) => t.id))).toBe(true);
    let recognized = 0;
    for (const track of tracks) {
      const entry = track as unknown as Record<string, unknown>;
      expect(entry.id).toMatch(SHORT_ID);
      expect(entry.audioUrl).toMatch(new RegExp(`^https?://.+/tiktok-audio/${slug}/${entry.id}\\.mp3$`));
      expect(isCoverOrNull(entry.coverUrl, new RegExp(`/${entry.id}/public$`))).toBe(true);
      expect(entry.durationSec).toBe(0);
      expect(entry.auddChecked).toBe(true);
      expect(["recognized", "no_match", "timeout"]).toContain(entry.auddResult);
      const named = entry.title !== "" && entry.artist !== "";
      expect(named).toBe(entry.auddResult === "recognized");
      if (named) recognized++;
      expect(entry).not.toHaveProperty("topicSlug");
    }
    expect(file.auddRecognized).toBe(recognized);
  });
});

describe("channel video files", () => {
  it.each(VIDEO_CHANNELS.map((c) => c.slug))("%s has the channel file form", (slug) => {
    const file = readJson("channels", slug) as { items: Array<Record<string, unknown>> } & Record<string, unknown>;
    expect(file).toMatchObject({ slug, category: "music", total: file.items.length });
    expect(file.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(file.complete).toBe(file.items.filter((item) => item.coverUrl !== null).length);
    expect(byIdAscending(file.items.map((item) => item.id as string))).toBe(true);
    for (const item of file.items) {
      expect(item.id).toMatch(SHORT_ID);
      expect(item.videoUrl).toMatch(new RegExp(`^https?://.+/tiktok/${slug}/${item.id}\\.mp4$`));
      expect(item.hasVideo).toBe(true);
      expect(typeof item.caption).toBe("string");
      expect(isCoverOrNull(item.coverUrl, new RegExp(`/${item.id}/public$`))).toBe(true);
      expect(item.coverUrl === null).toBe(typeof item.coverError === "string");
    }
  });

  it("reads every item through the video reader; three channels miss some covers", async () => {
    const items = await readChannelVideoItems(VIDEO_CHANNELS, serveData);
    const total = VIDEO_CHANNELS.reduce((sum, c) => sum + (readJson("channels", c.slug).total as number), 0);
    expect(items).toHaveLength(total);
    expect(new Set(items.map((i) => i.channelName))).toEqual(new Set(VIDEO_CHANNELS.map((c) => c.name)));
    const missing = VIDEO_CHANNELS.filter((c) => items.some((i) => i.channelSlug === c.slug && i.coverUrl === ""));
    expect(missing).toHaveLength(3);
  });

  it("pairs three collections with one channel each under the same ids", () => {
    const channelIds = VIDEO_CHANNELS.map((c) => (readJson("channels", c.slug).items as Array<{ id: string }>).map((i) => i.id).join());
    const paired = SHORT_COLLECTIONS.filter((slug) =>
      channelIds.includes((readJson("music", slug).tracks as Array<{ id: string }>).map((t) => t.id).join()),
    );
    expect(paired).toEqual(["nhac-en-chill", "nhacviet-tiktok", "rap-tiktok"]);
  });
});
