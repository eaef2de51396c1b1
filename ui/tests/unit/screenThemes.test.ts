import { describe, expect, it } from "vitest";
import { ACCENTS } from "../../shared/theme/accents";
import { CARD_THEMES, cardThemeIndex, hashTheme, themeBackground } from "../../player/screen/cardThemes";
import { coverThemeFromPixels, hueOf, nearestAnchorTheme } from "../../player/screen/coverTheme";
import { fadedOut, farthestCornerEllipse, linearGradientEnds } from "../../player/screen/themeBackdrop";

describe("card themes", () => {
  it("has twelve themes whose accents follow the accent table", () => {
    expect(CARD_THEMES.map((t) => t.accent)).toEqual(ACCENTS.map((a) => a.hex));
  });

  it("draws two glows over a diagonal gradient", () => {
    expect(themeBackground(CARD_THEMES[2])).toBe(
      "radial-gradient(ellipse at 22% 18%, rgba(124,58,237,0.34), transparent 42%), " +
        "radial-gradient(ellipse at 84% 76%, rgba(59,130,246,0.18), transparent 40%), " +
        "linear-gradient(145deg, #090915 0%, #1a1433 52%, #050814 100%)",
    );
  });

  // Expected values worked out by hand over 32-bit wrap-around, negative hashes included.
  it.each([
    [{ id: "1", title: "", artist: "" }, 9],
    [{ id: "yt_dQw4w9WgXcQ", title: "Never", artist: "Rick" }, 11],
    [{ id: "local_lz3k9x_ab12c", title: "Bài hát", artist: "Ca sĩ" }, 9],
    [{ id: "7305123456789012345", title: "", artist: "" }, 5],
    [{ id: "abc123", title: "", artist: undefined }, 8],
    [{ id: "42", title: "Song", artist: "Artist" }, 4],
  ])("hash theme of %o is %i", (track, expected) => {
    expect(hashTheme(track)).toBe(expected);
  });

  it("uses the cover theme on the active card only", () => {
    const track = { id: "1", title: "", artist: "" };
    expect(cardThemeIndex(track, true, 3)).toBe(3);
    expect(cardThemeIndex(track, false, 3)).toBe(9);
    expect(cardThemeIndex(track, true, null)).toBe(9);
  });
});

// The canvas copy of a theme must land where the browser draws the CSS gradients.
describe("a theme drawn on a canvas", () => {
  it.each([
    [180, 100, 200, { x: 50, y: 0 }, { x: 50, y: 200 }],
    [90, 100, 200, { x: 0, y: 100 }, { x: 100, y: 100 }],
    [0, 100, 200, { x: 50, y: 200 }, { x: 50, y: 0 }],
  ])("a %i° gradient on %i × %i runs from %o to %o", (angle, width, height, from, to) => {
    const ends = linearGradientEnds(angle, width, height);
    expect(ends.from.x).toBeCloseTo(from.x);
    expect(ends.from.y).toBeCloseTo(from.y);
    expect(ends.to.x).toBeCloseTo(to.x);
    expect(ends.to.y).toBeCloseTo(to.y);
  });

  it.each([145, 30, 250])("a %i° gradient starts and ends on the lines through opposite corners", (angle) => {
    const [width, height] = [390, 708];
    const { from, to } = linearGradientEnds(angle, width, height);
    const along = (p: { x: number; y: number }) => ((p.x - from.x) * (to.x - from.x) + (p.y - from.y) * (to.y - from.y)) / ((to.x - from.x) ** 2 + (to.y - from.y) ** 2);
    const corners = [{ x: 0, y: 0 }, { x: width, y: 0 }, { x: 0, y: height }, { x: width, y: height }].map(along);
    expect(Math.min(...corners)).toBeCloseTo(0);
    expect(Math.max(...corners)).toBeCloseTo(1);
  });

  it.each([
    [18, 16, 390, 708],
    [84, 78, 390, 708],
    [50, 50, 200, 100],
  ])("a glow at %i%% %i%% on %i × %i ends on an ellipse through the farthest corner", (x, y, width, height) => {
    const { cx, cy, rx, ry } = farthestCornerEllipse(x, y, width, height);
    const far = { x: Math.max(cx, width - cx), y: Math.max(cy, height - cy) };
    expect((far.x / rx) ** 2 + (far.y / ry) ** 2).toBeCloseTo(1);
    expect(rx / ry).toBeCloseTo(far.x / far.y);
  });

  it.each([
    ["rgba(79,70,229,0.34)", "rgba(79,70,229,0)"],
    ["rgb(8, 145, 178)", "rgba(8,145,178,0)"],
    ["#101935", "#10193500"],
    ["#10193580", "#10193500"],
    ["red", "transparent"],
  ])("%s fades out to %s", (color, faded) => {
    expect(fadedOut(color)).toBe(faded);
  });
});

/** RGBA data: `count` pixels of one colour, then grey pixels up to 24 × 24. */
function pixels(colour: [number, number, number], count: number): Uint8ClampedArray {
  const data = new Uint8ClampedArray(24 * 24 * 4).fill(128);
  for (let i = 0; i < count; i++) data.set([...colour, 255], i * 4);
  return data;
}

describe("cover theme", () => {
  it.each([
    [[255, 0, 0], 0],
    [[0, 255, 0], 120],
    [[0, 0, 255], 240],
    [[255, 0, 255], 300],
    [[100, 100, 100], 0],
  ] as const)("hue of %o is %i°", ([r, g, b], hue) => {
    expect(hueOf(r, g, b)).toBeCloseTo(hue, 9);
  });

  it.each([
    [232, 4], // 10° from 222, 15° from 247 and 217
    [216, 1], // 1° from 217 and from 215: the earlier anchor wins
    [247, 0],
    [359, 5], // around the circle: 14° from 345
    [5, 6], // 17° from 22, 20° from 345
    [150, 7],
  ])("hue %i° gives theme %i", (hue, theme) => {
    expect(nearestAnchorTheme(hue)).toBe(theme);
  });

  it("takes the mean hue of the saturated pixels", () => {
    // r 50, g 70, b 200: hue 232°.
    expect(coverThemeFromPixels(pixels([50, 70, 200], 40))).toBe(4);
  });

  it.each([
    ["a grey cover", pixels([90, 90, 90], 576), null],
    ["four saturated pixels", pixels([255, 0, 0], 4), null],
    ["five saturated pixels", pixels([255, 0, 0], 5), 5],
    ["saturated but too dark", pixels([30, 0, 0], 576), null],
    ["a black cover", new Uint8ClampedArray(24 * 24 * 4), null],
  ])("%s gives %s", (_name, data, theme) => {
    expect(coverThemeFromPixels(data)).toBe(theme);
  });
});
