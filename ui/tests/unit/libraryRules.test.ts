import { describe, expect, it } from "vitest";
import { allChannelEntries, channelPage, filterChannelEntries } from "../../library/channels/allChannels";
import { flippedLike, likeStateOf, shownLikeState } from "../../library/channels/likes";
import { communityChannelsOf, findChannel } from "../../library/channels/channelLookup";
import { labelFromName, makeUserChannel, readUserChannels, USER_CHANNELS_KEY } from "../../library/channels/userChannels";
import { parseMediaLink } from "../../library/links/linkParsing";
import { chosenPaths, copiedFilesOf, folderEntriesOf } from "../../library/local/hostFiles";
import {
  deleteLocalPlaylist,
  getLocalPlaylists,
  LOCAL_LIBRARY_KEY,
  normaliseLocalLibrary,
} from "../../library/local/localLibraryStore";
import { importedFileTrack, libraryTrack, localTrackId } from "../../library/local/localTracks";
import { folderNameOf } from "../../library/local/pickers";
import { formatCount, formatDuration } from "../../library/panel/formats";
import { clampPanelWidth, draggedWidth, firstTab, panelBox, panelVisible } from "../../library/panel/panelRules";
import { filteredTracks, loadedTrack, menuPosition, withTrackAdded, withTrackAddress } from "../../library/playlists/playlistRules";
import { availableTarget, NEW_PLAYLIST } from "../../library/local/importModel";
import { communityEntryToTrack } from "../../library/trackMapping";
import { uploadFileName } from "../../library/playlists/publishing";
import { searchResultsOf, searchResultToTrack } from "../../library/search/searchTrack";
import type { KeyValueStore } from "../../shared/storage";

/** Local storage stand-in that counts writes and can refuse them. */
function memoryStorage(entries: Record<string, string> = {}, refuseWrites = false) {
  const map = new Map(Object.entries(entries));
  const storage: KeyValueStore & { writes: number } = {
    writes: 0,
    getItem: (key) => map.get(key) ?? null,
    setItem(key, value) {
      if (refuseWrites) throw new Error("QuotaExceededError");
      storage.writes++;
      map.set(key, value);
    },
    removeItem: (key) => void map.delete(key),
  };
  return storage;
}

describe("link parsing", () => {
  const yt = (id: string) => ({ id: "yt_" + id, title: "YouTube – " + id, artist: "YouTube", audioUrl: "yt:" + id, durationSec: 0, source: "youtube", youtubeId: id });
  const fb = (id: string, reel: boolean) => ({
    id: "fb_" + id,
    title: (reel ? "Facebook Reel – " : "Facebook Video – ") + id,
    artist: "Facebook",
    audioUrl: (reel ? "fbreel:" : "fb:") + id,
    durationSec: 0,
    source: "facebook",
    facebookId: id,
    ...(reel ? { facebookIsReel: true } : {}),
  });
  it.each([
    ["watch link", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", yt("dQw4w9WgXcQ")],
    ["watch link with more parameters", "https://youtube.com/watch?v=dQw4w9WgXcQ&list=PL1&t=4", yt("dQw4w9WgXcQ")],
    ["mobile watch link", "https://m.youtube.com/watch?v=a_b-c_d-e_f", yt("a_b-c_d-e_f")],
    ["shorts link", "https://www.youtube.com/shorts/abcdefghijk", yt("abcdefghijk")],
    ["embed link", "https://www.youtube.com/embed/ABCDEFGHIJK?autoplay=1", yt("ABCDEFGHIJK")],
    ["short link with a time parameter", "https://youtu.be/dQw4w9WgXcQ?t=42", yt("dQw4w9WgXcQ")],
    ["text around the link", "  listen: youtu.be/dQw4w9WgXcQ !! ", yt("dQw4w9WgXcQ")],
    ["the first of two links", "youtu.be/AAAAAAAAAAA and youtu.be/BBBBBBBBBBB", yt("AAAAAAAAAAA")],
    ["reel", "https://www.facebook.com/reel/1234567890", fb("1234567890", true)],
    ["watch?v=", "https://www.facebook.com/watch?v=987654", fb("987654", false)],
    ["watch/?v=", "https://facebook.com/watch/?v=555", fb("555", false)],
    ["video.php", "https://m.facebook.com/video.php?v=42&ref=share", fb("42", false)],
  ])("%s", (_name, text, track) => {
    expect(parseMediaLink(text)).toEqual(track);
  });

  it.each([
    ["a 10-character YouTube id falls through to the error", "https://www.youtube.com/watch?v=dQw4w9WgXc"],
    ["a short link with a 10-character id", "https://youtu.be/dQw4w9WgXc"],
    ["another Facebook path", "https://www.facebook.com/groups/12345"],
    ["a Facebook reel without digits", "https://www.facebook.com/reel/abc"],
    ["another site", "https://vimeo.com/123456"],
    ["blank text", "   "],
  ])("%s gives nothing", (_name, text) => {
    expect(parseMediaLink(text)).toBeNull();
  });
});

describe("formats", () => {
  it.each([
    [205, "3:25"],
    [59, "0:59"],
    [60, "1:00"],
    [3725, "62:05"],
    [84.7, "1:24"],
    [0, ""],
    [undefined, ""],
    [Number.NaN, ""],
  ])("duration %s → %j", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });

  it.each([
    [0, "0"],
    [999, "999"],
    [1000, "1.0k"],
    [1250, "1.3k"],
    [15499, "15.5k"],
  ])("count %i → %s", (count, text) => {
    expect(formatCount(count)).toBe(text);
  });
});

describe("All Channels", () => {
  const builtIns = [{ slug: "background-music", name: "Background Music", label: "m/background-music", accent: "#4f46e5" }];
  const community = (n: number, prefix = "Mix") =>
    Array.from({ length: n }, (_, i) => ({ id: `c${i}`, name: `${prefix} ${i}`, description: i % 2 ? "late night" : "" }));

  it("lists built-in, user and community channels, each key once (the first wins)", () => {
    const entries = allChannelEntries(
      builtIns,
      [{ id: "user_ch_1", name: "Mine", label: "mine", accent: "#16a34a", createdAt: 1 }],
      [{ id: "background-music", name: "Copy" }, { id: "u1", name: "Shared", description: "" }],
      "community channel",
    );
    expect(entries.map((e) => [e.key, e.name, e.second])).toEqual([
      ["background-music", "Background Music", "m/background-music"],
      ["user_ch_1", "Mine", "mine"],
      ["u1", "Shared", "community channel"],
    ]);
  });

  it.each([
    [41, 0, { pages: 3, page: 0, first: "Mix 0", shown: 20 }],
    [41, 2, { pages: 3, page: 2, first: "Mix 40", shown: 1 }],
    [41, 7, { pages: 3, page: 2, first: "Mix 40", shown: 1 }],
    [20, 1, { pages: 1, page: 0, first: "Mix 0", shown: 20 }],
    [0, 0, { pages: 0, page: 0, first: undefined, shown: 0 }],
  ])("%i entries on chosen page %i", (count, chosen, expected) => {
    const page = channelPage(allChannelEntries([], [], community(count), "c"), chosen);
    expect({ pages: page.pages, page: page.page, first: page.items[0]?.name, shown: page.items.length }).toEqual(expected);
  });

  it("narrowing to 5 entries while on page 3 shows the only page", () => {
    const entries = allChannelEntries([], [], [...community(36, "Mix"), ...community(5, "Rain").map((c) => ({ ...c, id: "r" + c.id }))], "c");
    expect(channelPage(entries, 2).pages).toBe(3);
    const narrowed = filterChannelEntries(entries, "RAIN");
    expect(channelPage(narrowed, 2)).toMatchObject({ pages: 1, page: 0 });
    expect(channelPage(narrowed, 2).items).toHaveLength(5);
  });

  it("filters on the name or the second line, ignoring case", () => {
    const entries = allChannelEntries(builtIns, [], community(4), "community channel");
    expect(filterChannelEntries(entries, "LATE").map((e) => e.key)).toEqual(["c1", "c3"]);
    expect(filterChannelEntries(entries, "m/back").map((e) => e.key)).toEqual(["background-music"]);
  });
});

describe("user channels", () => {
  it.each([
    ["  Late   Night  Mix ", "", { name: "Late   Night  Mix", label: "late-night-mix" }],
    ["Chill", "  my label ", { name: "Chill", label: "my label" }],
    ["Tab\tand\nnewline", "", { name: "Tab\tand\nnewline", label: "tab-and-newline" }],
    ["Nhạc Của Tôi", "", { name: "Nhạc Của Tôi", label: "nhạc-của-tôi" }],
  ])("%j with label %j", (name, label, expected) => {
    expect(makeUserChannel(name, label, "#db2777", 1_700_000_000_000)).toEqual({
      id: "user_ch_" + (1_700_000_000_000).toString(36),
      accent: "#db2777",
      createdAt: 1_700_000_000_000,
      ...expected,
    });
  });

  it("refuses a name of only spaces", () => {
    expect(makeUserChannel("   \t ", "x", "#4f46e5", 1)).toBeNull();
    expect(labelFromName("A  B")).toBe("a-b");
  });

  it.each([
    ["missing", undefined, []],
    ["not JSON", "{oops", []],
    ["not a list", '{"id":"x"}', []],
    [
      "unusable entries left out, bad colours replaced",
      JSON.stringify([null, 7, { id: "", name: "x" }, { id: "a", name: "A", label: 3, accent: "red" }, { id: "b", name: "B", label: "b", accent: "#2563eb", createdAt: 5 }]),
      [
        { id: "a", name: "A", label: "", accent: "#4f46e5", createdAt: 0 },
        { id: "b", name: "B", label: "b", accent: "#2563eb", createdAt: 5 },
      ],
    ],
  ])("reading %s", (_name, stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { [USER_CHANNELS_KEY]: stored });
    expect(readUserChannels(storage)).toEqual(expected);
  });
});

describe("likes", () => {
  it.each([
    [{ totalLikes: 3, hasLiked: false }, { totalLikes: 4, hasLiked: true }],
    [{ totalLikes: 3, hasLiked: true }, { totalLikes: 2, hasLiked: false }],
    [{ totalLikes: 0, hasLiked: true }, { totalLikes: 0, hasLiked: false }],
  ])("flipping %j shows %j", (before, after) => {
    expect(flippedLike(before)).toEqual(after);
  });

  it("shows the map's entry, else the community list's values, else none", () => {
    const community = { id: "c", name: "C", totalLikes: 7, hasLiked: true };
    expect(shownLikeState("c", { c: { totalLikes: 1, hasLiked: false } }, community)).toEqual({ totalLikes: 1, hasLiked: false });
    expect(shownLikeState("c", {}, community)).toEqual({ totalLikes: 7, hasLiked: true });
    expect(shownLikeState("x", {})).toEqual({ totalLikes: 0, hasLiked: false });
    expect(likeStateOf({ totalLikes: "1", hasLiked: true })).toBeNull();
  });

  it("finds a channel among built-ins, then user, then community channels", () => {
    const builtIns = [{ slug: "k", name: "Built", label: "l", accent: "#111111" }];
    const users = [{ id: "k", name: "User", label: "l", accent: "#222222", createdAt: 0 }, { id: "u", name: "User", label: "l", accent: "#222222", createdAt: 0 }];
    expect(findChannel("k", builtIns, users, [])?.name).toBe("Built");
    expect(findChannel("u", builtIns, users, [])?.kind).toBe("user");
    expect(findChannel("c", builtIns, users, [{ id: "c", name: "Shared" }])).toEqual({ key: "c", kind: "community", name: "Shared", accent: "#4f46e5" });
    expect(findChannel("playlist", builtIns, users, [])).toBeNull();
    expect(findChannel("nowhere", builtIns, users, [])).toBeNull();
  });
});

describe("panel frame", () => {
  const base = { mounted: true, isOpen: false, pinned: true, collapsed: false, narrow: false };
  it.each([
    ["wide, pinned", base, true],
    ["wide, pinned and collapsed", { ...base, collapsed: true }, false],
    ["wide, collapsed but opened", { ...base, collapsed: true, isOpen: true }, true],
    ["wide, neither pinned nor open", { ...base, pinned: false }, false],
    ["narrow, pinned but closed", { ...base, narrow: true }, false],
    ["narrow, open", { ...base, narrow: true, isOpen: true }, true],
    ["before mounting", { ...base, mounted: false, isOpen: true }, false],
  ])("%s → visible %s", (_name, input, visible) => {
    expect(panelVisible(input)).toBe(visible);
  });

  it.each([
    [false, 400, 0, 72, { left: 0, top: 72, width: 400 }],
    [false, 320, undefined, undefined, { left: 52, top: 0, width: 320 }],
    [true, 500, 0, 72, { left: 0, top: 72, width: 300 }],
  ])("box of narrow=%s width %i", (narrow, width, left, top, box) => {
    expect(panelBox(narrow, width, left, top)).toEqual(box);
  });

  it.each([
    [320, 100, 150, 370],
    [320, 100, 0, 260],
    [320, 100, 900, 540],
  ])("dragging from width %i at x %i to x %i gives %i", (width, from, to, result) => {
    expect(draggedWidth(width, from, to)).toBe(result);
    expect(clampPanelWidth(result)).toBe(result);
  });

  it.each([
    [undefined, "channels"],
    ['{"type":"playlist","id":"p","name":"P","tracks":[]}', "playlists"],
    ['{"type":"channel","slug":"x"}', "channels"],
    ["not json", "channels"],
    ["null", "channels"],
  ])("last context %s opens on %s", (stored, tab) => {
    expect(firstTab(memoryStorage(stored === undefined ? {} : { music_last_ctx: stored }))).toBe(tab);
  });
});

describe("local files", () => {
  const making = { fileUrl: (path: string) => "asset://localhost/" + encodeURIComponent(path), now: () => 1_700_000_000_000, random: () => 0.5 };

  it.each([
    ["/home/a/Music/my-song_final.mp3", { title: "my song final", isVideo: false }],
    ["/home/a/Music/-edge_.mp3", { title: " edge ", isVideo: false }],
    ["/home/a/Videos/CLIP.MOV", { title: "CLIP", isVideo: true }],
    ["C:\\Users\\a\\Music\\Bài hát \"1\".flac", { title: 'Bài hát "1"', isVideo: false }],
    ["/home/a/Music/archive.tar.m4v", { title: "archive.tar", isVideo: true }],
    ["/home/a/Music/noextension", { title: "noextension", isVideo: false }],
  ])("the copy %s", (destPath, expected) => {
    expect(importedFileTrack(destPath, making)).toEqual({
      id: "local_" + (1_700_000_000_000).toString(36) + "_iiiii",
      artist: "",
      audioUrl: making.fileUrl(destPath),
      durationSec: 0,
      source: "local",
      ...expected,
    });
  });

  it("library tracks trim their titles and keep no length for videos", () => {
    expect(libraryTrack("/m/ -live_set- .mp3", 183.5, making)).toMatchObject({ title: "live set", durationSec: 183.5, isVideo: false, filePath: "/m/ -live_set- .mp3", addedAt: 1_700_000_000_000 });
    expect(libraryTrack("clip.webm", 12, making)).toMatchObject({ title: "clip", durationSec: 0, isVideo: true });
  });

  it("makes ids of the form local_<base-36 time>_<five base-36 characters>", () => {
    const ids = new Set(Array.from({ length: 50 }, () => localTrackId(Date.now(), Math.random)));
    for (const id of ids) expect(id).toMatch(/^local_[0-9a-z]+_[0-9a-z]{5}$/);
    expect(ids.size).toBeGreaterThan(45);
  });

  it.each([
    ["/home/a/Music", "Music"],
    ["/home/a/Music/", "Music"],
    ["C:\\Users\\a\\Tunes\\\\", "Tunes"],
    ["/", "Local Folder"],
  ])("folder name of %s is %s", (path, name) => {
    expect(folderNameOf(path)).toBe(name);
  });
});

describe("local library store", () => {
  const track = (id: string, fields: Record<string, unknown> = {}) => ({ id, title: id, artist: "", filePath: `/m/${id}.mp3`, audioUrl: `asset://localhost/%2Fm%2F${id}.mp3`, durationSec: 1, addedAt: 1, ...fields });

  it("marks videos where isVideo is absent and writes back once", () => {
    const stored = [{ id: "p", name: "P", tracks: [track("a"), { ...track("b"), audioUrl: undefined, filePath: "/v/B.MKV" }, track("c", { isVideo: false })] }];
    const storage = memoryStorage({ [LOCAL_LIBRARY_KEY]: JSON.stringify(stored) });
    const first = getLocalPlaylists(storage);
    expect(first[0].tracks.map((t) => t.isVideo)).toEqual([false, true, false]);
    expect(storage.writes).toBe(1);
    getLocalPlaylists(storage);
    expect(storage.writes).toBe(1);
  });

  it.each([
    ["missing", undefined],
    ["invalid JSON", "[{"],
    ["not a list", "{}"],
    ["a playlist without tracks", JSON.stringify([{ id: "p", name: "P" }])],
    ["a track that is not an object", JSON.stringify([{ id: "p", name: "P", tracks: ["x"] }])],
  ])("%s reads as empty and writes nothing", (_name, stored) => {
    const storage = memoryStorage(stored === undefined ? {} : { [LOCAL_LIBRARY_KEY]: stored });
    expect(getLocalPlaylists(storage)).toEqual([]);
    expect(storage.writes).toBe(0);
  });

  it("a failed write-back of the marks reads as empty", () => {
    const storage = memoryStorage({ [LOCAL_LIBRARY_KEY]: JSON.stringify([{ id: "p", name: "P", tracks: [track("a")] }]) }, true);
    expect(getLocalPlaylists(storage)).toEqual([]);
  });

  it("normalises two playlists sharing a track into one, the track once at its first place", () => {
    const storage = memoryStorage({
      [LOCAL_LIBRARY_KEY]: JSON.stringify([
        { id: "p1", name: "One", tracks: [track("a"), track("shared")] },
        { id: "p2", name: "Two", tracks: [track("shared"), track("z")] },
      ]),
    });
    normaliseLocalLibrary(storage, true, 99);
    const [library, ...rest] = JSON.parse(storage.getItem(LOCAL_LIBRARY_KEY)!);
    expect(rest).toEqual([]);
    expect(library).toMatchObject({ id: "local_library", name: "Nhạc trên máy", createdAt: 99 });
    expect(library.tracks.map((t: { id: string }) => t.id)).toEqual(["a", "shared", "z"]);
    normaliseLocalLibrary(storage, false, 100);
    expect(JSON.parse(storage.getItem(LOCAL_LIBRARY_KEY)!)[0].name).toBe("Local Library");
    deleteLocalPlaylist(storage, "local_library");
    expect(getLocalPlaylists(storage)).toEqual([]);
  });

  it("leaves an empty store untouched", () => {
    const storage = memoryStorage();
    normaliseLocalLibrary(storage, false, 1);
    expect(storage.writes).toBe(0);
  });
});

describe("playlists", () => {
  const tracks = [
    { id: "1", title: "Rain Song", artist: "Ana", audioUrl: "yt:1" },
    { id: "2", title: "Sun", artist: "Rainer", audioUrl: "yt:2" },
    { id: "3", title: "Moon", artist: "", audioUrl: "yt:3" },
  ];
  it.each([
    ["", ["1", "2", "3"], [0, 1, 2]],
    ["RAIN", ["1", "2"], [0, 1]],
    ["moon", ["3"], [2]],
    ["nothing", [], []],
  ])("filter %j", (filter, ids, indexes) => {
    const shown = filteredTracks(tracks, filter);
    expect(shown.map((s) => s.track.id)).toEqual(ids);
    expect(shown.map((s) => s.index)).toEqual(indexes);
  });

  it.each([
    ["fbreel:9", {}, { facebookId: "9", facebookIsReel: true }],
    ["fb:9", { facebookIsReel: true }, { facebookId: "9" }],
    ["yt:abc", { youtubeId: "keep" }, { youtubeId: "keep" }],
    ["https://a/b.mp3", { facebookId: "5", facebookIsReel: true }, { facebookId: "5" }],
  ])("a loaded track with %s", (audioUrl, fields, expected) => {
    const loaded = loadedTrack({ id: "t", title: "", audioUrl, ...fields });
    expect(loaded).toMatchObject(expected);
    if (!("facebookIsReel" in expected)) expect(loaded).not.toHaveProperty("facebookIsReel");
  });

  it("adds a track first unless the playlist holds its id", () => {
    const lists = [{ id: "p", name: "P", tracks: [tracks[0]] }, { id: "q", name: "Q", tracks: [] }];
    expect(withTrackAdded(lists, "p", tracks[1])[0].tracks!.map((t) => t.id)).toEqual(["2", "1"]);
    expect(withTrackAdded(lists, "p", tracks[0])[0].tracks).toHaveLength(1);
    expect(withTrackAdded(lists, "p", tracks[1])[1]).toBe(lists[1]);
  });

  it.each([
    [100, 100, 1280, 800, { left: 100, top: 100 }],
    [1250, 790, 1280, 800, { left: 1080, top: 700 }],
  ])("menu at (%i, %i) in a %i×%i window", (x, y, w, h, corner) => {
    expect(menuPosition(x, y, w, h)).toEqual(corner);
  });

  it.each([
    ["asset://localhost/%2Fhome%2Fa%2Fplaylists%2Fp%2Fsong%20one.mp3", "song one.mp3"],
    ["asset://localhost/%2Fm%2Fbad%E0%A4%A.mp3", "%2Fm%2Fbad%E0%A4%A.mp3"],
    ["asset://localhost/%2Fm%2F", "t1.mp3"],
    ["asset://localhost/", "t1.mp3"],
  ])("upload file name of %s", (audioUrl, name) => {
    expect(uploadFileName({ id: "t1", title: "", audioUrl })).toBe(name);
  });
});

describe("answers at the borders", () => {
  it.each([
    [null, []],
    [undefined, []],
    ["", []],
    ["/a.mp3", ["/a.mp3"]],
    [["/a.mp3", 3, "", "/b.mp4"], ["/a.mp3", "/b.mp4"]],
    [{ path: "/a" }, []],
  ])("dialog answer %j", (answer, paths) => {
    expect(chosenPaths(answer)).toEqual(paths);
  });

  it("takes a copy answer only as a list of destinations", () => {
    expect(copiedFilesOf([{ srcPath: "/a", destPath: "/d/a" }])).toEqual([{ srcPath: "/a", destPath: "/d/a" }]);
    for (const bad of [null, {}, [{ srcPath: "/a" }], [{ destPath: "" }], ["x"]]) {
      expect(() => copiedFilesOf(bad)).toThrow();
    }
    expect(folderEntriesOf([{ name: "a.mp3", path: "/m/a.mp3" }, { name: 1 }])).toEqual([{ name: "a.mp3", path: "/m/a.mp3" }]);
  });

  it("reads search results, leaving out entries without an id", () => {
    const results = searchResultsOf([{ youtube_id: "abc", title: "T", artist: "A", duration_sec: 61, thumbnail: "https://i/x.jpg" }, { title: "no id" }, null]);
    expect(results.map(searchResultToTrack)).toEqual([
      { id: "yt_abc", title: "T", artist: "A", audioUrl: "yt:abc", durationSec: 61, source: "youtube", thumbnailUrl: "https://i/x.jpg", youtubeId: "abc" },
    ]);
    expect(searchResultsOf({ items: [] })).toEqual([]);
  });
});

describe("replies read at the border", () => {
  it.each([
    ["a list of good entries", [{ id: "c1", name: "One", description: "d", accent: "#fff", totalLikes: 2, hasLiked: true }], [{ id: "c1", name: "One", description: "d", accent: "#fff", totalLikes: 2, hasLiked: true }]],
    ["members of the wrong type", [{ id: "c2", name: "Two", description: { text: "d" }, accent: 5, totalLikes: "9", hasLiked: "yes" }], [{ id: "c2", name: "Two", description: "", accent: "", totalLikes: 0, hasLiked: false }]],
    ["entries without a text id or name", [null, 3, { id: 4, name: "x" }, { id: "c3" }, { id: "", name: "e" }], []],
    ["a reply that is not a list", { data: [] }, []],
    ["null", null, []],
  ])("community channels from %s", (_name, list, expected) => {
    expect(communityChannelsOf(list)).toEqual(expected);
  });
});

describe("publishing sets addresses in place", () => {
  const playlist = { id: "p", name: "P", tracks: [{ id: "a", title: "A", audioUrl: "asset://x/a.mp3" }, { id: "b", title: "B", audioUrl: "yt:b" }] };
  it.each([
    ["the track still holding the local address takes the public one", "a", "asset://x/a.mp3", ["https://m/a.mp3", "yt:b"]],
    ["a track whose address changed meanwhile keeps it", "a", "asset://x/other.mp3", ["asset://x/a.mp3", "yt:b"]],
    ["a track no longer there adds nothing", "gone", "asset://x/gone.mp3", ["asset://x/a.mp3", "yt:b"]],
  ])("%s", (_name, trackId, from, addresses) => {
    const [changed] = withTrackAddress([playlist], "p", trackId, from, "https://m/a.mp3");
    expect(changed.tracks?.map((t) => t.audioUrl)).toEqual(addresses);
    expect(changed.tracks?.map((t) => t.id)).toEqual(["a", "b"]);
  });
});

describe("the staged import target", () => {
  it.each([
    [NEW_PLAYLIST, ["p1"], NEW_PLAYLIST],
    ["p1", ["p1", "p2"], "p1"],
    ["p3", ["p1", "p2"], NEW_PLAYLIST],
    ["p1", [], NEW_PLAYLIST],
  ])("target %j among %j stays %j", (target, ids, expected) => {
    expect(availableTarget(target, ids)).toBe(expected);
  });
});

describe("tracks with members of the wrong type", () => {
  it.each([
    ["a loaded playlist track", (t: Record<string, unknown>) => loadedTrack(t as never)],
    ["a community channel entry", (t: Record<string, unknown>) => communityEntryToTrack(t as never)],
  ])("%s reads them as empty texts and 0", (_name, read) => {
    const track = read({ id: "t1", title: { html: "x" }, artist: ["a"], audioUrl: 5, durationSec: "90", source: 1, thumbnailUrl: {} });
    expect(track).toMatchObject({ id: "t1", title: "", artist: "", audioUrl: "", durationSec: 0 });
    expect(typeof track.source === "string" || track.source === undefined).toBe(true);
    expect(track.thumbnailUrl).toBeUndefined();
  });

  it("a well-formed track stays as it came", () => {
    const track = { id: "t2", title: "T", artist: "A", audioUrl: "https://a/b.mp3", durationSec: 12, source: "jamendo", thumbnailUrl: "https://a/c.jpg", extra: 1 };
    expect(loadedTrack(track as never)).toEqual(track);
  });
});
