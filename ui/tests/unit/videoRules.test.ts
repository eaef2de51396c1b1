import { describe, expect, it } from "vitest";
import {
  facebookPluginUrl,
  pageOrigin,
  shortsEmbedUrl,
  tiktokEmbedUrl,
  youtubeEmbedUrl,
} from "../../player/video/embedAddresses";
import { isFacebookEndMessage } from "../../player/video/facebookProtocol";
import { floatingPlacement, wheelPages } from "../../player/video/geometry";
import { slideVideo } from "../../player/video/slideVideo";
import { facebookTimeLimitMs, tiktokEndTimerMs, youtubeReportedLimitMs, youtubeTimeLimitMs } from "../../player/video/timing";
import {
  commandMessage,
  isFacebookOrigin,
  isYoutubeEndReport,
  isYoutubeOrigin,
  listeningMessage,
  readYoutubeMessage,
} from "../../player/video/youtubeProtocol";

const json = (value: unknown) => JSON.stringify(value);

describe("YouTube messages", () => {
  it.each([
    // error codes: the ones that skip, and the ones only logged
    ...[2, 5, 100, 101, 150, 153].map((code) => [`onError ${code}`, { event: "onError", info: code }, 0, { end: true, started: false, errorCode: code }] as const),
    ["onError 3", { event: "onError", info: 3 }, 0, { end: false, started: false, errorCode: 3 }],
    ["onError 150 as text", { event: "onError", info: "150" }, 0, { end: true, started: false, errorCode: "150" }],
    ["onError code in data", { event: "onError", data: 101 }, 0, { end: true, started: false, errorCode: 101 }],
    ["onError 1", { event: "onError", info: 1 }, 0, { end: false, started: false, errorCode: 1 }],
    // state changes
    ["state 0", { event: "onStateChange", info: 0 }, 0, { end: true, started: false }],
    ["state 0 as text", { event: "onStateChange", info: "0" }, 0, { end: true, started: false }],
    ["state 1", { event: "onStateChange", info: 1 }, 0, { end: false, started: true }],
    ["state 2", { event: "onStateChange", info: 2 }, 0, { end: false, started: false }],
    // infoDelivery
    ["delivery state 0", { event: "infoDelivery", info: { playerState: 0 } }, 0, { end: true, started: false }],
    ["delivery state 1", { event: "infoDelivery", info: { playerState: 1 } }, 0, { end: false, started: true }],
    ["new duration", { event: "infoDelivery", info: { duration: 200 } }, 0, { end: false, started: false, duration: 200 }],
    ["same duration", { event: "infoDelivery", info: { duration: 200, currentTime: 10 } }, 200, { end: false, started: false }],
    ["zero duration", { event: "infoDelivery", info: { duration: 0 } }, 0, { end: false, started: false }],
    ["time at duration − 0.5", { event: "infoDelivery", info: { currentTime: 199.5 } }, 200, { end: true, started: false }],
    ["time just before", { event: "infoDelivery", info: { currentTime: 199.4 } }, 200, { end: false, started: false }],
    ["time without known duration", { event: "infoDelivery", info: { currentTime: 500 } }, 0, { end: false, started: false }],
    ["time against a duration in the same report", { event: "infoDelivery", info: { duration: 30, currentTime: 29.6 } }, 0, { end: true, started: false, duration: 30 }],
    ["time as text", { event: "infoDelivery", info: { currentTime: "500" } }, 200, { end: false, started: false }],
    ["delivery without object", { event: "infoDelivery", info: 5 }, 0, { end: false, started: false }],
    ["other event", { event: "initialDelivery", info: { playerState: 0 } }, 0, { end: false, started: false }],
  ] as [string, unknown, number, object][])("%s", (_name, message, known, reading) => {
    expect(readYoutubeMessage(json(message), known)).toEqual(reading);
    // Objects are read the same way as JSON text.
    expect(readYoutubeMessage(message, known)).toEqual(reading);
  });

  it.each([
    ["its own video's end", { playerState: 0, videoData: { video_id: "new" } }, { end: true, started: false }],
    ["another video's end", { playerState: 0, videoData: { video_id: "old" } }, { end: false, started: false }],
    ["another video's time", { currentTime: 199.8, videoData: { video_id: "old" } }, { end: false, started: false }],
    ["a report without a video", { playerState: 0 }, { end: true, started: false }],
    ["an empty video id", { playerState: 0, videoData: { video_id: "" } }, { end: true, started: false }],
  ] as [string, object, object][])("reads a delivery naming a video against the one expected: %s", (_name, info, reading) => {
    expect(readYoutubeMessage({ event: "infoDelivery", info }, 200, "new")).toEqual(reading);
  });

  it.each([["not json {"], [""], ["null"], ["[1,2]"], [42], [null], [undefined]])("ignores %j", (data) => {
    expect(readYoutubeMessage(data, 100)).toEqual({ end: false, started: false });
  });

  it.each([
    ["https://www.youtube.com", true],
    ["https://youtube.com", true],
    ["https://www.youtube-nocookie.com", true],
    ["https://m.youtube.com", true],
    ["http://www.youtube.com", false],
    ["https://www.youtube.com:8443", false],
    ["https://youtube.com.evil.test", false],
    ["https://notyoutube.com", false],
    ["https://www.facebook.com", false],
    ["null", false],
    ["", false],
  ])("origin %s belongs to YouTube: %s", (origin, expected) => {
    expect(isYoutubeOrigin(origin)).toBe(expected);
  });

  it.each([
    ["https://www.facebook.com", true],
    ["https://web.facebook.com", true],
    ["https://facebook.com.evil.test", false],
    ["https://www.youtube.com", false],
  ])("origin %s belongs to Facebook: %s", (origin, expected) => {
    expect(isFacebookOrigin(origin)).toBe(expected);
  });

  it("writes commands and listening messages as JSON text", () => {
    expect(JSON.parse(commandMessage("loadVideoById", ["abc", 0]))).toEqual({ event: "command", func: "loadVideoById", args: ["abc", 0] });
    expect(JSON.parse(commandMessage("playVideo"))).toEqual({ event: "command", func: "playVideo", args: [] });
    expect(JSON.parse(listeningMessage())).toEqual({ event: "listening" });
    expect(JSON.parse(listeningMessage("yt_1"))).toEqual({ event: "listening", id: "yt_1" });
  });

  it.each([
    [{ event: "infoDelivery", info: { playerState: 0 } }, true],
    [{ event: "onStateChange", info: 0 }, true],
    [{ event: "onStateChange", info: 1 }, false],
    [{ event: "infoDelivery", info: { currentTime: 999 } }, false],
    [{ event: "onError", info: 150 }, false],
  ])("the shorts feed takes %j as the end: %s", (message, expected) => {
    expect(isYoutubeEndReport(json(message))).toBe(expected);
  });
});

describe("Facebook end pattern", () => {
  it.each([
    ["video ended", true],
    ["VIDEO ENDED", true],
    ["Video Ended", true],
    ["videoended", true],
    ["video-end", false],
    ["video_end", true],
    ["video:end", true],
    ["finished playing", true],
    ["finishedplaying", true],
    ["playback end", true],
    ["playback-end", true],
    ["video started", false],
    ["", false],
  ])("%j ends the video: %s", (text, expected) => {
    expect(isFacebookEndMessage(text)).toBe(expected);
  });

  it("reads objects as JSON text", () => {
    expect(isFacebookEndMessage({ type: "video_end" })).toBe(true);
    expect(isFacebookEndMessage({ type: "video_start" })).toBe(false);
  });
});

describe("time limits", () => {
  it.each([
    [0, 300_000],
    [10, 300_000],
    [10.5, 20_500],
    [200, 210_000],
  ])("YouTube with a known duration of %s s ends after %s ms", (duration, limit) => {
    expect(youtubeTimeLimitMs(duration)).toBe(limit);
  });

  it("a duration the player reports restarts the limit at duration + 10 s", () => {
    expect(youtubeReportedLimitMs(200)).toBe(210_000);
    expect(youtubeReportedLimitMs(5)).toBe(15_000);
  });

  it.each([
    [0, 180_000],
    [10, 180_000],
    [60, 65_000],
  ])("Facebook with %s s ends after %s ms", (duration, limit) => {
    expect(facebookTimeLimitMs(duration)).toBe(limit);
  });

  it.each([
    [30, 33_000],
    [10.5, 13_500],
    [10, null],
    [8, null],
    [0, null],
  ])("TikTok with %s s ends after %s ms", (duration, limit) => {
    expect(tiktokEndTimerMs(duration)).toBe(limit);
  });
});

describe("embed addresses", () => {
  it("YouTube no-cookie embed with the page origin", () => {
    expect(youtubeEmbedUrl("dQw4w9WgXcQ", "http://localhost:3001")).toBe(
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1&playsinline=1&rel=0&modestbranding=1&enablejsapi=1&origin=http%3A%2F%2Flocalhost%3A3001",
    );
    expect(shortsEmbedUrl("abc", "http://localhost:3001")).toBe(
      "https://www.youtube-nocookie.com/embed/abc?autoplay=1&mute=1&controls=1&playsinline=1&rel=0&modestbranding=1&enablejsapi=1&origin=http%3A%2F%2Flocalhost%3A3001",
    );
  });

  it("Facebook plugin for videos and reels, muted or not", () => {
    expect(facebookPluginUrl("123", false, true)).toBe(
      "https://www.facebook.com/plugins/video.php?href=https%3A%2F%2Fwww.facebook.com%2Fwatch%3Fv%3D123&show_text=false&autoplay=1&muted=1&loop=0",
    );
    expect(facebookPluginUrl("456", true, false)).toBe(
      "https://www.facebook.com/plugins/video.php?href=https%3A%2F%2Fwww.facebook.com%2Freel%2F456&show_text=false&autoplay=1&muted=0&loop=0",
    );
  });

  it("TikTok embed, and ids that could leave the path are encoded", () => {
    expect(tiktokEmbedUrl("7390001000000000000")).toBe("https://www.tiktok.com/embed/v2/7390001000000000000?autoplay=1&loop=0&refer=embed");
    expect(tiktokEmbedUrl("../x?y")).toBe("https://www.tiktok.com/embed/v2/..%2Fx%3Fy?autoplay=1&loop=0&refer=embed");
  });

  it.each([
    [{ protocol: "http:", origin: "http://localhost:3001" }, false, "http://localhost:3001"],
    [{ protocol: "https:", origin: "https://kavun.test" }, true, "https://kavun.test"],
    [{ protocol: "kavun:", origin: "null" }, true, "http://localhost:3001"],
    [{ protocol: "file:", origin: "null" }, false, "https://site.test"],
  ])("page origin of %j (desktop host %s) is %s", (location, desktop, expected) => {
    expect(pageOrigin(location, desktop, "https://site.test")).toBe(expected);
  });
});

describe("floating player geometry", () => {
  const feed = { left: 320, top: 72, width: 800, height: 700 };
  const card = { left: 520, top: 80, width: 390, height: 690 };

  it("takes the feed box when expanded", () => {
    expect(floatingPlacement(true, feed, card)).toEqual({ ...feed, zIndex: 450 });
    expect(floatingPlacement(true, null, card)).toBeNull();
  });

  it("takes the card's media area otherwise", () => {
    expect(floatingPlacement(false, feed, card)).toEqual({ left: 520, top: 168, width: 390, height: 472, zIndex: 20 });
    expect(floatingPlacement(false, feed, { ...card, height: 100 })?.height).toBe(0);
    expect(floatingPlacement(false, feed, null)).toBeNull();
  });

  it("turns wheel pixels into feed pages", () => {
    expect(wheelPages(350, 700)).toBe(0.5);
    expect(wheelPages(-700, 700)).toBe(-1);
    expect(wheelPages(100, 0)).toBe(0);
  });
});

describe("slide video ids", () => {
  it.each([
    [{ id: "1", title: "", audioUrl: "yt:abc", channelSlug: "p" }, { youtubeId: "abc", facebookId: null, facebookIsReel: false, tiktokId: null }],
    [{ id: "1", title: "", audioUrl: "fbreel:9", channelSlug: "p" }, { youtubeId: null, facebookId: "9", facebookIsReel: true, tiktokId: null }],
    [{ id: "1", title: "", audioUrl: "", tiktokId: "7", channelSlug: "p" }, { youtubeId: null, facebookId: null, facebookIsReel: false, tiktokId: "7" }],
    [{ id: "1", title: "", audioUrl: "https://x.test/a.mp3", channelSlug: "p" }, { youtubeId: null, facebookId: null, facebookIsReel: false, tiktokId: null }],
  ])("%j", (slide, expected) => {
    expect(slideVideo(slide)).toEqual(expected);
  });
});
