import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FIRST_LEAD_MS, LEAD_MARGIN_MS, PAUSE_GRACE_MS } from "../../player/engine/handoverRules";
import { createTrackHandover, type TrackHandover } from "../../player/engine/trackHandover";

/** An audio element `secondsLeft` before the end of a 100 s track, playing. */
function playingElement(secondsLeft: number) {
  const element = document.createElement("audio");
  element.src = "blob:playing";
  Object.defineProperty(element, "duration", { configurable: true, value: 100 });
  element.currentTime = 100 - secondsLeft;
  void element.play();
  return element;
}

function standbyElement() {
  const element = document.createElement("audio");
  element.src = "blob:next";
  element.volume = 1;
  return element;
}

/** The playing element reaches its end: paused there, `ended` true, a last time update. */
function reachEnd(handover: TrackHandover, playing: HTMLMediaElement, next: HTMLMediaElement) {
  Object.defineProperty(playing, "ended", { configurable: true, value: true });
  playing.currentTime = 100;
  playing.pause();
  handover.paused(playing);
  handover.watch(playing, next);
}

const runsSilently = (handover: TrackHandover, next: HTMLMediaElement) =>
  handover.silentElement === next && !next.paused && next.volume === 0 && !next.muted;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the silent start of the next track", () => {
  it.each([
    ["far from the end: nothing yet", 30, null],
    ["the lead away from the end: at once", FIRST_LEAD_MS / 1000, 0],
    ["within the lead: at once", 0.2, 0],
    ["a little more than the lead: when the lead is reached", (FIRST_LEAD_MS + 300) / 1000, 300],
  ])("%s", async (_label, secondsLeft, startsAfterMs) => {
    const handover = createTrackHandover();
    const playing = playingElement(secondsLeft);
    const next = standbyElement();
    handover.watch(playing, next);
    if (startsAfterMs === null) {
      await vi.advanceTimersByTimeAsync(10_000);
      expect(next.paused).toBe(true);
      expect(handover.silentElement).toBeNull();
      return;
    }
    if (startsAfterMs > 0) {
      await vi.advanceTimersByTimeAsync(startsAfterMs - 1);
      expect(next.paused).toBe(true);
    }
    await vi.advanceTimersByTimeAsync(1);
    // Silent by its volume; `muted` stays false, so the desktop's sound menu keeps the player.
    expect(runsSilently(handover, next)).toBe(true);
  });

  it("learns the lead from how long the silent start took to move on", async () => {
    let clock = 0;
    const handover = createTrackHandover(() => clock);
    const playing = playingElement(0.3);
    const next = standbyElement();
    const play = next.play.bind(next);
    // "playing" comes at once (enough is buffered); the position moves 250 ms later.
    next.play = () => {
      setTimeout(() => {
        clock = 250;
        next.currentTime = 0.05;
      }, 245);
      return play();
    };
    handover.watch(playing, next);
    await vi.advanceTimersByTimeAsync(100);
    expect(handover.leadMs).toBe(FIRST_LEAD_MS);
    await vi.advanceTimersByTimeAsync(200);
    expect(handover.leadMs).toBe(250 + LEAD_MARGIN_MS);
  });

  it("learns a shorter lead when the next track was already far into it at the take-over", async () => {
    const handover = createTrackHandover();
    const playing = playingElement(0.2);
    const next = standbyElement();
    handover.watch(playing, next);
    await vi.advanceTimersByTimeAsync(0);
    // The end is reported late: the next track already ran 0.3 s unheard.
    next.currentTime = 0.3;
    reachEnd(handover, playing, next);
    expect(handover.take(next)).toBe(true);
    expect(handover.leadMs).toBe(FIRST_LEAD_MS - 300 + LEAD_MARGIN_MS);
  });

  it("starts nothing when the playing element is paused or nothing is ready", async () => {
    const handover = createTrackHandover();
    const playing = playingElement(0.2);
    playing.pause();
    const next = standbyElement();
    handover.watch(playing, next);
    handover.watch(playingElement(0.2), null);
    await vi.advanceTimersByTimeAsync(1000);
    expect(next.paused).toBe(true);
  });
});

describe("what becomes of a silent start", () => {
  it.each<[string, (h: TrackHandover, playing: HTMLMediaElement, next: HTMLMediaElement) => void, boolean]>([
    ["the playing element reaches its end: it runs on", (h, p, n) => reachEnd(h, p, n), true],
    [
      "paused short of the end, the end reported a moment later: it runs on",
      (h, p, n) => {
        p.pause();
        h.paused(p);
        h.watch(p, n);
        setTimeout(() => reachEnd(h, p, n), PAUSE_GRACE_MS / 2);
      },
      true,
    ],
    [
      "the user pauses before the end: stopped",
      (h, p) => {
        p.pause();
        h.paused(p);
      },
      false,
    ],
    [
      "a seek back from the end: stopped",
      (h, p, n) => {
        p.currentTime = 10;
        h.watch(p, n);
      },
      false,
    ],
    ["the standby is given another track: stopped", (h, p) => h.watch(p, standbyElement()), false],
    ["the output is cleared: stopped", (h) => h.cancel(), false],
  ])("%s", async (_label, act, runs) => {
    const handover = createTrackHandover();
    const playing = playingElement(0.2);
    const next = standbyElement();
    handover.watch(playing, next);
    await vi.advanceTimersByTimeAsync(0);
    expect(runsSilently(handover, next)).toBe(true);
    next.currentTime = 0.2;
    act(handover, playing, next);
    await vi.advanceTimersByTimeAsync(PAUSE_GRACE_MS);
    expect(runsSilently(handover, next)).toBe(runs);
    if (!runs) {
      // Left paused at its start, ready for a start of its own.
      expect(next.paused).toBe(true);
      expect(next.currentTime).toBe(0);
      expect(next.muted).toBe(false);
    }
  });

  it("taking the running element over answers that it already plays; another is stopped", async () => {
    const handover = createTrackHandover();
    const playing = playingElement(0.2);
    const next = standbyElement();
    handover.watch(playing, next);
    await vi.advanceTimersByTimeAsync(0);
    reachEnd(handover, playing, next);
    expect(handover.take(next)).toBe(true);
    expect(handover.silentElement).toBeNull();
    expect(next.paused).toBe(false);

    const other = standbyElement();
    handover.watch(playingElement(0.2), other);
    await vi.advanceTimersByTimeAsync(0);
    expect(handover.take(standbyElement())).toBe(false);
    expect(other.paused).toBe(true);
  });
});
