import { describe, expect, it } from "vitest";
import { bandLevel, barGeometry, semitoneBands } from "../../player/visualizer/semitoneBands";
import { accentChannels, trackGradient } from "../../player/visualizer/trackGradient";
import { initialPace, pace, QUIET_AFTER_MS } from "../../player/visualizer/drawPace";

describe("track gradient", () => {
  it.each([
    ["#4f46e5", [79, 70, 229]],
    ["#FFFFFF", [255, 255, 255]],
    ["#zz46e5", [0, 70, 229]],
    ["#4f4", [79, 0, 0]],
    ["#1g46e5", [0, 70, 229]],
    ["", [0, 0, 0]],
  ])("accent %s → channels %j", (accent, channels) => expect(accentChannels(accent)).toEqual(channels));

  it("fades the accent from the bars' tops to their base over a transparent background", () => {
    expect(trackGradient("#e11d48")).toEqual({
      bgColor: "transparent",
      colorStops: [
        { pos: 0, color: "rgba(225, 29, 72, 1)" },
        { pos: 0.45, color: "rgba(225, 29, 72, 0.82)" },
        { pos: 1, color: "rgba(225, 29, 72, 0.22)" },
      ],
    });
  });
});

describe("semitone bands", () => {
  const bands = semitoneBands(30, 16000, 12);

  it("covers 30 Hz to 16 kHz with one band per semitone, B0 to B9", () => {
    expect(bands).toHaveLength(109);
    expect(bands[0].centre).toBeCloseTo(30.868, 3);
    expect(bands.at(-1)?.centre).toBeCloseTo(15804.27, 2);
    const a4 = bands.find((b) => Math.abs(b.centre - 440) < 1e-9);
    expect(a4?.low).toBeCloseTo(427.474, 3);
    expect(a4?.high).toBeCloseTo(452.893, 3);
  });

  it.each([
    [220, 440, 13],
    [440, 440, 1],
    [441, 460, 0],
  ])("from %d Hz to %d Hz: %d bands", (min, max, count) => expect(semitoneBands(min, max, 12)).toHaveLength(count));
});

describe("band level", () => {
  // Bins of 10 Hz: bin i holds i × 10 Hz.
  const bins = [0, 51, 102, 255, 0, 0];
  it.each([
    ["a band spanning bins 1 to 3 takes the loudest", { centre: 20, low: 10, high: 30 }, 1],
    ["a band inside one bin interpolates at its centre", { centre: 15, low: 14, high: 16 }, (51 + 102) / 2 / 255],
    ["a band above the last bin is silent", { centre: 100, low: 95, high: 105 }, 0],
  ])("%s", (_case, band, level) => expect(bandLevel(bins, band, 10)).toBeCloseTo(level, 6));
});

describe("bar geometry", () => {
  it.each([
    [100, 100, 10, 0.35, 0.35, { slot: 10, barWidth: 6.5, offset: 1.75, barsHeight: 65, reflexHeight: 35 }],
    [100, 80, 0, 0.35, 0, { slot: 0, barWidth: 0, offset: 0, barsHeight: 80, reflexHeight: 0 }],
  ])("%d × %d, %d bands", (width, height, count, space, reflex, expected) => {
    const geometry = barGeometry(width, height, count, space, reflex);
    for (const [key, value] of Object.entries(expected)) expect(geometry[key as keyof typeof geometry]).toBeCloseTo(value, 9);
  });
});

describe("strip paint pace", () => {
  const painted = (heights: number[], lastPaint: number, quietSince: number | null = null) => ({ lastPaint, painted: heights, quietSince });

  it.each([
    ["the first look paints", initialPace(), 0, [0, 0], true, "frame"],
    ["a moved bar paints once the frame time passed", painted([3, 4], 0), 40, [3, 5], true, "frame"],
    ["a moved bar waits within the frame time", painted([3, 4], 0), 20, [3, 5], false, "frame"],
    ["unmoved bars do not paint", painted([3, 4], 0), 100, [3, 4], false, "frame"],
    ["bars just fallen to zero paint and keep frames", painted([3, 4], 0), 100, [0, 0], true, "frame"],
    ["bars at zero for a while switch to the slow check", painted([0, 0], 0, 100), 100 + QUIET_AFTER_MS, [0, 0], false, "timer"],
    ["sound again leaves the slow check", painted([0, 0], 0, 100), 2000, [0, 6], true, "frame"],
  ] as const)("%s", (_label, state, now, heights, paint, next) => {
    const decision = pace(state, now, heights);
    expect([decision.paint, decision.next]).toEqual([paint, next]);
  });

  it("remembers what it painted and since when the bars rest", () => {
    const first = pace(initialPace(), 0, [0, 0]);
    expect(first.state).toEqual({ lastPaint: 0, painted: [0, 0], quietSince: 0 });
    expect(pace(first.state, 10, [0, 1]).state.quietSince).toBeNull();
  });
});
