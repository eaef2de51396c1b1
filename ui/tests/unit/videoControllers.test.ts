import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFacebookController } from "../../player/video/facebookController";
import { createYoutubeController } from "../../player/video/youtubeController";

/** A frame window that records what the page posts to it. */
function recordingFrame() {
  const posted: unknown[] = [];
  return {
    posted,
    frame: { contentWindow: { postMessage: (message: string) => posted.push(JSON.parse(message)) } as unknown as Window },
    commands: () => posted.filter((m) => (m as { event: string }).event === "command").map((m) => (m as { func: string }).func),
  };
}

/** The page's window as the frames' messages reach it; `from` is the sending frame's window. */
interface MessageBus {
  target: Window;
  from: unknown;
  send(origin: string, data: unknown, source?: unknown): void;
}

function messageBus(): MessageBus {
  const target = new EventTarget();
  const bus: MessageBus = {
    target: target as unknown as Window,
    from: null as unknown,
    send(origin: string, data: unknown, source: unknown = bus.from) {
      const event = new MessageEvent("message", { origin, data });
      Object.defineProperty(event, "source", { value: source });
      target.dispatchEvent(event);
    },
  };
  return bus;
}

const YT = "https://www.youtube-nocookie.com";
const FB = "https://www.facebook.com";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function youtubeSetUp() {
  const bus = messageBus();
  const onEnded = vi.fn();
  const warn = vi.fn();
  const controller = createYoutubeController({ messages: bus.target, onEnded, warn });
  const frame = recordingFrame();
  controller.attachFrame(frame.frame);
  bus.from = frame.frame.contentWindow;
  return { bus, onEnded, warn, controller, frame };
}

describe("YouTube player", () => {
  it("creates one frame and loads the next video into it", () => {
    const { controller, frame } = youtubeSetUp();
    controller.activate({ youtubeId: "first", trackId: "yt_first", durationSec: 0 });
    expect(controller.view.get().frameVideoId).toBe("first");
    controller.attachFrame(frame.frame);
    controller.frameLoaded();
    expect(frame.posted.slice(0, 2)).toEqual([{ event: "listening" }, { event: "command", func: "playVideo", args: [] }]);

    controller.activate({ youtubeId: "second", trackId: "yt_second", durationSec: 0 });
    expect(controller.view.get().frameVideoId).toBe("first");
    expect(frame.posted).toContainEqual({ event: "command", func: "loadVideoById", args: ["second", 0] });
  });

  it("polls every second and counts the video as started after 1.8 s", () => {
    const { controller, frame } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 0 });
    controller.attachFrame(frame.frame);
    vi.advanceTimersByTime(1000);
    expect(frame.posted).toEqual([{ event: "listening", id: "yt_v" }, { event: "command", func: "getVideoData", args: [] }]);
    expect(controller.view.get().started).toBe(false);
    vi.advanceTimersByTime(800);
    expect(controller.view.get().started).toBe(true);
    expect(frame.commands()).toContain("playVideo");
  });

  it("ends once on a skipping error, after the fade", () => {
    const { bus, controller, onEnded, warn } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 0 });
    bus.send(YT, JSON.stringify({ event: "onError", info: 150 }));
    bus.send(YT, JSON.stringify({ event: "onStateChange", info: 0 }));
    expect(warn).toHaveBeenCalledWith("[YouTube Error] 150 | videoId: v");
    expect(controller.view.get().ending).toBe(true);
    vi.advanceTimersByTime(599);
    expect(onEnded).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onEnded).toHaveBeenCalledTimes(1);
  });

  it("only logs other errors, and ignores other senders", () => {
    const { bus, controller, onEnded, warn } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 0 });
    bus.send(YT, JSON.stringify({ event: "onError", info: 3 }));
    bus.send("https://evil.test", JSON.stringify({ event: "onStateChange", info: 0 }));
    bus.send(YT, "not json");
    vi.advanceTimersByTime(10_000);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(controller.view.get().ending).toBe(false);
    expect(onEnded).not.toHaveBeenCalled();
  });

  it("restarts the time limit at a reported duration + 10 s", () => {
    const { bus, controller, onEnded } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 0 });
    vi.advanceTimersByTime(100_000);
    bus.send(YT, { event: "infoDelivery", info: { duration: 200 } });
    vi.advanceTimersByTime(209_999);
    expect(controller.view.get().ending).toBe(false);
    vi.advanceTimersByTime(1 + 600);
    expect(onEnded).toHaveBeenCalledTimes(1);
  });

  it("ends by the time limit of a known duration", () => {
    const { controller, onEnded } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 30 });
    vi.advanceTimersByTime(40_000 + 600);
    expect(onEnded).toHaveBeenCalledTimes(1);
  });

  it("a new activation cancels the pending hand-over and the old listener", () => {
    const { bus, controller, onEnded } = youtubeSetUp();
    controller.activate({ youtubeId: "a", trackId: "yt_a", durationSec: 0 });
    bus.send(YT, JSON.stringify({ event: "onStateChange", info: 0 }));
    controller.activate({ youtubeId: "b", trackId: "yt_b", durationSec: 0 });
    expect(controller.view.get().ending).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(onEnded).not.toHaveBeenCalled();
  });

  it("a late report of the previous video's end does not end the next one in the same frame", () => {
    const { bus, controller, onEnded } = youtubeSetUp();
    controller.activate({ youtubeId: "a", trackId: "yt_a", durationSec: 0 });
    controller.activate({ youtubeId: "b", trackId: "yt_b", durationSec: 0 });
    bus.send(YT, { event: "infoDelivery", info: { playerState: 0, currentTime: 2, videoData: { video_id: "a" } } });
    vi.advanceTimersByTime(1000);
    expect(controller.view.get().ending).toBe(false);
    expect(onEnded).not.toHaveBeenCalled();
    bus.send(YT, { event: "infoDelivery", info: { playerState: 0, videoData: { video_id: "b" } } });
    expect(controller.view.get().ending).toBe(true);
  });

  it("stop sends stopVideo, removes the frame and starts a new generation", () => {
    const { controller, frame, onEnded } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 0 });
    controller.attachFrame(frame.frame);
    controller.stop();
    expect(frame.commands()).toEqual(["stopVideo"]);
    expect(controller.view.get()).toEqual({ frameVideoId: null, started: false, ending: false, generation: 1 });
    vi.advanceTimersByTime(400_000);
    expect(onEnded).not.toHaveBeenCalled();
    controller.activate({ youtubeId: "w", trackId: "yt_w", durationSec: 0 });
    expect(controller.view.get().frameVideoId).toBe("w");
  });

  it("a click on the cover plays and hides the cover", () => {
    const { controller, frame } = youtubeSetUp();
    controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 0 });
    controller.attachFrame(frame.frame);
    controller.play();
    expect(frame.commands()).toEqual(["playVideo"]);
    expect(controller.view.get().started).toBe(true);
  });
});

function facebookSetUp() {
  const bus = messageBus();
  const onEnded = vi.fn();
  const controller = createFacebookController({ messages: bus.target, onEnded });
  const frame = recordingFrame();
  controller.attachFrame(frame.frame);
  bus.from = frame.frame.contentWindow;
  return { bus, onEnded, controller };
}

describe("Facebook player", () => {
  it("points the frame at each new video, muted", () => {
    const { controller } = facebookSetUp();
    controller.activate({ facebookId: "1", isReel: false, durationSec: 0 });
    expect(controller.view.get().address).toContain("muted=1");
    expect(controller.view.get().address).toContain(encodeURIComponent("https://www.facebook.com/watch?v=1"));
    controller.activate({ facebookId: "2", isReel: true, durationSec: 0 });
    expect(controller.view.get().address).toContain(encodeURIComponent("https://www.facebook.com/reel/2"));
  });

  it("ends on the plugin's end text from Facebook only, once", () => {
    const { bus, controller, onEnded } = facebookSetUp();
    controller.activate({ facebookId: "1", isReel: false, durationSec: 0 });
    bus.send("https://evil.test", "video ended");
    bus.send(FB, "video-end");
    vi.advanceTimersByTime(1000);
    expect(onEnded).not.toHaveBeenCalled();
    bus.send(FB, "Video Ended");
    bus.send(FB, JSON.stringify({ event: "finished playing" }));
    expect(controller.view.get().hidden).toBe(true);
    vi.advanceTimersByTime(600);
    expect(onEnded).toHaveBeenCalledTimes(1);
  });

  it.each([
    [60, 65_000],
    [0, 180_000],
  ])("a %s s video ends by the time limit after %s ms", (durationSec, limit) => {
    const { controller, onEnded } = facebookSetUp();
    controller.activate({ facebookId: "1", isReel: false, durationSec });
    vi.advanceTimersByTime(limit - 1);
    expect(controller.view.get().hidden).toBe(false);
    vi.advanceTimersByTime(1 + 600);
    expect(onEnded).toHaveBeenCalledTimes(1);
  });

  it("fades out and removes the frame when a slide without Facebook video comes", () => {
    const { controller } = facebookSetUp();
    controller.activate({ facebookId: "1", isReel: false, durationSec: 0 });
    controller.leave();
    expect(controller.view.get()).toMatchObject({ hidden: true });
    vi.advanceTimersByTime(600);
    expect(controller.view.get()).toMatchObject({ address: null, hidden: false });
  });

  it("loads the frame afresh at a fresh activation of the same video, and only then", () => {
    const { controller, onEnded, bus } = facebookSetUp();
    controller.activate({ facebookId: "only", isReel: false, durationSec: 0, activation: 1 });
    const first = controller.view.get();
    controller.activate({ facebookId: "only", isReel: false, durationSec: 0, activation: 1 });
    expect(controller.view.get().load).toBe(first.load); // a re-render, not a new activation
    bus.send(FB, "video ended");
    vi.advanceTimersByTime(600);
    expect(onEnded).toHaveBeenCalledTimes(1);
    controller.activate({ facebookId: "only", isReel: false, durationSec: 0, activation: 2 });
    expect(controller.view.get()).toMatchObject({ address: first.address, hidden: false, load: first.load + 1 });
  });

  it("starts with sound when a playlist opens on it, and keeps that address", () => {
    const { controller, onEnded, bus } = facebookSetUp();
    controller.stop();
    controller.startWithSound({ facebookId: "9", isReel: false });
    expect(controller.view.get().address).toContain("muted=0");
    controller.activate({ facebookId: "9", isReel: false, durationSec: 0 });
    expect(controller.view.get().address).toContain("muted=0");
    bus.send(FB, "video ended");
    vi.advanceTimersByTime(600);
    expect(onEnded).toHaveBeenCalledTimes(1);
  });
});

describe("floating players and their frames", () => {
  it.each([
    ["YouTube", YT, JSON.stringify({ event: "onStateChange", info: 0 })],
    ["Facebook", FB, "video ended"],
  ])("%s: an end reported by another window of the same site is ignored", (name, origin, data) => {
    const set = name === "YouTube" ? youtubeSetUp() : facebookSetUp();
    if (name === "YouTube") set.controller.activate({ youtubeId: "v", trackId: "yt_v", durationSec: 100 } as never);
    else set.controller.activate({ facebookId: "9", isReel: false, durationSec: 100 } as never);
    set.bus.send(origin, data, { other: "window" });
    vi.advanceTimersByTime(1000);
    expect(set.onEnded).not.toHaveBeenCalled();
    set.bus.send(origin, data);
    vi.advanceTimersByTime(1000);
    expect(set.onEnded).toHaveBeenCalledTimes(1);
  });

  it("loads the video chosen while the frame was still loading once it has loaded", () => {
    const { controller, frame } = youtubeSetUp();
    controller.activate({ youtubeId: "first", trackId: "yt_first", durationSec: 0 });
    controller.activate({ youtubeId: "second", trackId: "yt_second", durationSec: 0 });
    frame.posted.length = 0; // the frame had not loaded: those were lost
    controller.frameLoaded();
    expect(frame.posted).toContainEqual({ event: "command", func: "loadVideoById", args: ["second", 0] });
  });

  it("starts the same video over at a fresh activation (a one-slide feed wrapping round)", () => {
    const { controller, frame } = youtubeSetUp();
    controller.activate({ youtubeId: "only", trackId: "yt_only", durationSec: 0, activation: 1 });
    controller.frameLoaded();
    controller.activate({ youtubeId: "only", trackId: "yt_only", durationSec: 0, activation: 1 });
    expect(frame.commands()).not.toContain("loadVideoById");
    controller.activate({ youtubeId: "only", trackId: "yt_only", durationSec: 0, activation: 2 });
    expect(frame.posted).toContainEqual({ event: "command", func: "loadVideoById", args: ["only", 0] });
  });
});
