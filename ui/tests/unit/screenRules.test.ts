import { describe, expect, it } from "vitest";
import { badgeText, channelMeta } from "../../player/screen/channelMeta";
import { cardFallbackTitle, downloadLabel, formatCount, formatTime, listFallbackTitle } from "../../player/screen/formats";
import { initialRememberedVolume, rememberSliderVolume, toggleMute } from "../../player/screen/muteMemory";
import { contentLeft, isLibraryPinned } from "../../player/screen/panelLayout";
import { isLocalFile, slideKind } from "../../player/screen/slideKind";
import { trackListScrollTop } from "../../player/screen/trackListScroll";
import { sizeClassOf } from "../../player/screen/windowSize";

describe("formats", () => {
  it.each([
    [0, ""],
    [-3, ""],
    [Number.NaN, ""],
    [0.4, "0:00"],
    [9, "0:09"],
    [187, "3:07"],
    [187.9, "3:07"],
    [3600, "60:00"],
  ])("time %s is %j", (seconds, text) => {
    expect(formatTime(seconds)).toBe(text);
  });

  it.each([
    [0, "0"],
    [1, "1"],
    [999, "999"],
    [1000, "1K"],
    [1049, "1K"],
    [1050, "1.1K"],
    [1999, "2K"],
    [12345, "12.3K"],
  ])("count %i is %j", (count, text) => {
    expect(formatCount(count)).toBe(text);
  });

  it.each([
    [0, "⬇ 0%"],
    [42, "⬇ 42%"],
    [99, "⬇ 99%"],
    [100, "✓"],
  ])("download at %i%% reads %j", (progress, text) => {
    expect(downloadLabel(progress)).toBe(text);
  });

  it("names untitled tracks by the end of their id", () => {
    expect(cardFallbackTitle("x_abc123")).toBe("Track abc123");
    expect(listFallbackTitle("x_abc123")).toBe("Track bc123");
    expect(cardFallbackTitle("42")).toBe("Track 42");
  });
});

describe("channel meta", () => {
  it.each([
    ["background-music", "", { name: "Background Music", label: "m/background-music", accent: "#4f46e5" }, "m/background-music"],
    ["playlist", "Road trip", { name: "Road trip", label: "Road trip", accent: "#4338ca" }, "Road trip"],
    ["playlist", "", { name: "My Playlist", label: "pl/playlist", accent: "#4338ca" }, "My Playlist"],
    ["3f2b-community", "Road trip", { name: "My Playlist", label: "pl/playlist", accent: "#4338ca" }, "pl/playlist"],
  ])("%s (playlist %j)", (slug, playlistName, meta, badge) => {
    expect(channelMeta(slug, playlistName)).toEqual(meta);
    expect(badgeText(slug, channelMeta(slug, playlistName))).toBe(badge);
  });
});

describe("track list scroll", () => {
  const list = { scrollTop: 100, height: 156 };
  it.each([
    ["inside the view", { top: 120, height: 40 }, null],
    ["touching both edges", { top: 100, height: 156 }, null],
    ["above the view", { top: 60, height: 40 }, 56],
    ["partly above", { top: 90, height: 40 }, 86],
    ["below the view", { top: 300, height: 40 }, 188],
    ["partly below", { top: 240, height: 40 }, 128],
    ["at the very top", { top: 2, height: 40 }, 0],
  ])("entry %s", (_name, entry, scrollTop) => {
    expect(trackListScrollTop(list, entry)).toBe(scrollTop);
  });
});

describe("mute memory", () => {
  it.each([
    [0.6, 0.6],
    [0, 1],
  ])("a card created at volume %s remembers %s", (volume, remembered) => {
    expect(initialRememberedVolume(volume)).toBe(remembered);
  });

  it("restores the last volume above 0 after the slider went to 0", () => {
    let remembered = initialRememberedVolume(1);
    remembered = rememberSliderVolume(0.35, remembered);
    remembered = rememberSliderVolume(0, remembered);
    expect(toggleMute(0, remembered)).toEqual({ volume: 0.35, remembered: 0.35 });
  });

  it("muting remembers the volume it took away", () => {
    expect(toggleMute(0.7, 0.2)).toEqual({ volume: 0, remembered: 0.7 });
  });
});

describe("window sizes and panel", () => {
  it.each([
    [320, "narrow"],
    [767, "narrow"],
    [768, "medium"],
    [1023, "medium"],
    [1024, "wide"],
    [2560, "wide"],
  ] as const)("%i px is %s", (width, size) => {
    expect(sizeClassOf(width)).toBe(size);
  });

  it.each([
    ["wide", false, true, 320],
    ["wide", true, false, 0],
    ["medium", false, false, 0],
    ["narrow", false, false, 0],
  ] as const)("%s window, collapsed %s: pinned %s, content from %i px", (size, collapsed, pinned, left) => {
    expect(isLibraryPinned(size, collapsed)).toBe(pinned);
    expect(contentLeft(size, collapsed)).toBe(left);
  });
});

describe("slide kinds", () => {
  it.each([
    [{ audioUrl: "https://x/a.mp3" }, "audio"],
    [{ audioUrl: "local:abc" }, "audio"],
    [{ audioUrl: "yt:abc", youtubeId: "abc" }, "youtube"],
    [{ audioUrl: "yt:abc" }, "youtube"],
    [{ audioUrl: "fbreel:1", facebookId: "1" }, "facebook"],
    [{ audioUrl: "tt:7", tiktokId: "7" }, "tiktok"],
    [{ audioUrl: "asset://localhost/a.mp4", isVideo: true }, "localVideo"],
    [{ audioUrl: "https://asset.localhost/a.mp4", isVideo: true }, "localVideo"],
    [{ audioUrl: "asset://localhost/a.mp3" }, "audio"],
  ] as const)("%o is %s", (track, kind) => {
    expect(slideKind(track)).toBe(kind);
  });

  it.each([
    [{ source: "local", audioUrl: "local:1" }, true],
    [{ source: "jamendo", audioUrl: "asset://localhost/a.mp3" }, true],
    [{ source: "jamendo", audioUrl: "https://x/a.mp3" }, false],
  ])("%o from the disk: %s", (track, local) => {
    expect(isLocalFile(track)).toBe(local);
  });
});
