import { describe, expect, it, vi } from "vitest";
import { createPreloadTable } from "../../player/feeds/preloadTable";
import { markSeen, SEEN_LIMIT, withSeen } from "../../player/feeds/seenList";
import { freshItems, playableItems, wantsNextPage } from "../../player/feeds/shortsPaging";
import { itemAtScroll, wheelTarget } from "../../player/feeds/snapScroll";
import { checkedFetch } from "../../player/feeds/trendingSource";
import { videoFeedOrder, videoPool } from "../../player/feeds/videoPool";
import { formatViewCount } from "../../player/feeds/viewCount";

describe("view counts", () => {
  it.each([
    ["1,234,567", "1.2M"],
    [1_234_567, "1.2M"],
    [1_000_000, "1.0M"],
    [999_999, "1000K"],
    [999, "999"],
    [1500, "2K"],
    [1499, "1K"],
    [1000, "1K"],
    ["12.345 lượt", "12K"],
    [0, ""],
    ["", ""],
    ["no digits", ""],
    [-5, ""],
    [undefined, ""],
    [{}, ""],
  ])("%j shows %j", (value, shown) => {
    expect(formatViewCount(value)).toBe(shown);
  });
});

describe("seen lists", () => {
  it.each([
    [[], "a", ["a"]],
    [["a", "b"], "c", ["a", "b", "c"]],
    [["a", "b"], "a", ["a", "b"]],
  ])("%j + %s = %j", (list, id, expected) => {
    expect(withSeen(list, id)).toEqual(expected);
  });

  it("keeps the last 2000 ids, the oldest dropped first", () => {
    const full = Array.from({ length: SEEN_LIMIT }, (_, i) => "id" + i);
    const next = withSeen(full, "new");
    expect(next).toHaveLength(2000);
    expect(next[0]).toBe("id1");
    expect(next.at(-1)).toBe("new");
  });

  it.each([["not json"], ['{"a":1}'], ["[1, 2]"], ["null"]])("a stored %j counts as empty", (stored) => {
    const storage = new Map<string, string>([["k", stored]]);
    const kv = { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v), removeItem: () => {} };
    expect(markSeen(kv, "k", "x")).toEqual(["x"]);
    expect(JSON.parse(storage.get("k")!)).toEqual(["x"]);
  });
});

describe("channel video pool", () => {
  const items = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => ({ id: `${prefix}${i}` }));

  it("9 unseen and 200 seen: every item", () => {
    const all = [...items("u", 9), ...items("s", 200)];
    const seen = new Set(items("s", 200).map((i) => i.id));
    expect(videoPool(all, seen)).toHaveLength(209);
  });

  it("10 unseen: only those", () => {
    const all = [...items("u", 10), ...items("s", 200)];
    const seen = new Set(items("s", 200).map((i) => i.id));
    expect(videoPool(all, seen).map((i) => i.id)).toEqual(items("u", 10).map((i) => i.id));
  });

  it("shuffles the pool from the last position down", () => {
    const all = items("u", 3);
    // random() = 0 swaps each position with the first.
    expect(videoFeedOrder(all, new Set(), () => 0).map((i) => i.id)).toEqual(["u1", "u2", "u0"]);
    expect(videoFeedOrder([], new Set())).toEqual([]);
  });
});

describe("preload table", () => {
  it("holds at most 8 object addresses and releases the oldest", () => {
    const release = vi.fn();
    const table = createPreloadTable(release);
    for (let i = 0; i < 10; i++) table.put(`v${i}`, `blob:${i}`);
    expect(table.size).toBe(8);
    expect(release.mock.calls.map((c) => c[0])).toEqual(["blob:0", "blob:1"]);
    expect(table.has("v0")).toBe(false);
    expect(table.get("v9")).toBe("blob:9");
  });

  it("keeps an evicted address alive while an element shows it", () => {
    const release = vi.fn();
    const table = createPreloadTable(release, 2);
    table.put("a", "blob:a");
    table.showing("blob:a");
    table.put("b", "blob:b");
    table.put("c", "blob:c");
    expect(release).not.toHaveBeenCalled();
    table.showing("blob:c");
    expect(release).toHaveBeenCalledWith("blob:a");
  });

  it("replacing an address releases its earlier object address", () => {
    const release = vi.fn();
    const table = createPreloadTable(release);
    table.put("a", "blob:1");
    table.put("a", "blob:2");
    expect(release).toHaveBeenCalledWith("blob:1");
    expect(table.size).toBe(1);
  });
});

describe("shorts paging", () => {
  const page = (...ids: string[]) => ids.map((youtube_id) => ({ youtube_id }));

  it("leaves out seen items", () => {
    expect(freshItems(page("a", "b", "c"), new Set(["b"]))).toEqual({ items: page("a", "c"), resetSeen: false });
  });

  it("a page of only seen items starts the seen list over", () => {
    expect(freshItems(page("a", "b"), new Set(["a", "b"]))).toEqual({ items: page("a", "b"), resetSeen: true });
    expect(freshItems([], new Set(["a"]))).toEqual({ items: [], resetSeen: false });
  });

  it.each([
    [0, 30, false, false],
    [27, 30, false, true],
    [26, 30, false, false],
    [29, 30, true, false],
    [0, 0, false, false],
    [0, 2, false, true],
  ])("active %s of %s (loading %s) wants the next page: %s", (active, count, loading, expected) => {
    expect(wantsNextPage(active, count, loading)).toBe(expected);
  });

  it("keeps only items with a video id", () => {
    expect(playableItems([{ youtube_id: "a" }, { youtube_id: "" }, { title: "x" }, null, 5, { youtube_id: 7 }])).toEqual([{ youtube_id: "a" }]);
  });

  it("a non-success status fails with HTTP and the status", async () => {
    const answer = (status: number) => async () => new Response("{}", { status });
    await expect(checkedFetch(answer(503))("http://x.test")).rejects.toThrow("HTTP 503");
    await expect(checkedFetch(answer(200))("http://x.test")).resolves.toBeInstanceOf(Response);
  });
});

describe("one item per screen", () => {
  it.each([
    [0, 700, 0],
    [349, 700, 0],
    [350, 700, 1],
    [1400, 700, 2],
    [100, 0, 0],
  ])("scroll %s with items of %s px shows item %s", (top, height, index) => {
    expect(itemAtScroll(top, height)).toBe(index);
  });

  it.each([
    [0, 120, 5, 1],
    [0, 5000, 5, 1],
    [3, -1, 5, 2],
    [0, -100, 5, 0],
    [4, 100, 5, 4],
    [0, 100, 0, 0],
  ])("from %s a wheel of %s among %s goes to %s", (active, delta, count, target) => {
    expect(wheelTarget(active, delta, count)).toBe(target);
  });
});
