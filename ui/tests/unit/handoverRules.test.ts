import { describe, expect, it } from "vitest";
import {
  ARM_WITHIN_MS,
  FIRST_LEAD_MS,
  LEAD_MARGIN_MS,
  LEAD_SAMPLES,
  leadInHindsight,
  leadMs,
  MAX_LEAD_MS,
  MIN_LEAD_MS,
  rememberLatency,
  remainingMs,
  silentStartFate,
  startDelayMs,
  STOP_SLACK_MS,
} from "../../player/engine/handoverRules";

describe("gapless change: the lead before the end", () => {
  it.each([
    ["nothing measured yet", [], FIRST_LEAD_MS],
    ["the median of the recent leads plus the margin", [120, 260, 90], 120 + LEAD_MARGIN_MS],
    ["an even count: between the two middle ones", [100, 300, 200, 900], 250 + LEAD_MARGIN_MS],
    ["one slow outlier does not move it", [100, 110, 2000], 110 + LEAD_MARGIN_MS],
    ["never below the floor", [5], MIN_LEAD_MS],
    ["never above the ceiling", [4000], MAX_LEAD_MS],
  ])("%s", (_label, samples, lead) => expect(leadMs(samples)).toBe(lead));

  it("learns from the recent starts only, and ignores unusable measures", () => {
    let samples: number[] = [];
    for (let i = 0; i < LEAD_SAMPLES; i++) samples = rememberLatency(samples, 900);
    samples = rememberLatency(samples, Number.NaN);
    expect(samples).toHaveLength(LEAD_SAMPLES);
    expect(rememberLatency([], -300)).toEqual([0]);
    for (let i = 0; i < LEAD_SAMPLES; i++) samples = rememberLatency(samples, 100);
    expect(leadMs(samples)).toBe(100 + LEAD_MARGIN_MS);
  });
});

describe("gapless change: the lead learned from how far the next track ran ahead", () => {
  it.each([
    ["in time: barely moved", 400, 0.01, 390],
    ["an end reported 300 ms late", 400, 0.3, 100],
    ["later than any lead could cover", 400, 1.2, -800],
  ])("%s", (_label, used, ahead, lead) => expect(leadInHindsight(used, ahead)).toBeCloseTo(lead));
});

describe("gapless change: when the silent start is due", () => {
  it.each([
    ["far from the end: not armed yet", 5000, 300, null],
    ["within reach of a timer", 700, 300, 400],
    ["just inside the arming window", 300 + ARM_WITHIN_MS, 300, ARM_WITHIN_MS],
    ["already past the lead: at once", 200, 300, 0],
    ["at the end or unknown: nothing", 0, 300, null],
    ["an unknown length: nothing", Number.NaN, 300, null],
  ])("%s", (_label, remaining, lead, delay) => expect(startDelayMs(remaining, lead)).toBe(delay));

  it.each([
    [100, 99, 1, 1000],
    [100, 99, 2, 500],
    [Number.NaN, 3, 1, Number.NaN],
    [Infinity, 3, 1, Number.NaN],
    [100, 3, 0, Number.NaN],
  ])("duration %s at %s s, rate %s → %s ms left", (duration, time, rate, left) =>
    expect(remainingMs(duration, time, rate)).toBe(left),
  );
});

describe("gapless change: what becomes of a silent start", () => {
  const base = { sameNext: true, paused: false, atEnd: false, leftMs: 300, lead: 400 };
  it.each([
    ["playing towards the end: it runs on", {}, "keep"],
    ["the end reached (paused there): it runs on", { paused: true, atEnd: true, leftMs: 0 }, "keep"],
    ["paused short of the end: judged again after a grace time", { paused: true }, "recheck"],
    ["paused far from the end: judged again too", { paused: true, leftMs: 90_000 }, "recheck"],
    ["another next track", { sameNext: false }, "stop"],
    ["another next track at the end", { sameNext: false, atEnd: true, paused: true }, "stop"],
    ["sent back from the end", { leftMs: 60_000 }, "stop"],
    ["a late time update within the slack", { leftMs: 400 + STOP_SLACK_MS }, "keep"],
    ["the length no longer known", { leftMs: Number.NaN }, "stop"],
  ] as const)("%s", (_label, change, fate) => expect(silentStartFate({ ...base, ...change })).toBe(fate));
});
