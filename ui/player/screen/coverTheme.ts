// The theme a cover picture suggests: the mean hue of its saturated pixels, matched to the
// nearest hue anchor.

/** Cover hue in degrees → theme index; earlier entries win ties. */
export const HUE_ANCHORS: readonly { hue: number; theme: number }[] = [
  { hue: 247, theme: 0 },
  { hue: 217, theme: 1 },
  { hue: 263, theme: 2 },
  { hue: 174, theme: 3 },
  { hue: 222, theme: 4 },
  { hue: 345, theme: 5 },
  { hue: 22, theme: 6 },
  { hue: 142, theme: 7 },
  { hue: 192, theme: 8 },
  { hue: 292, theme: 9 },
  { hue: 271, theme: 10 },
  { hue: 215, theme: 11 },
];

const MIN_SATURATION = 0.18;
const MIN_BRIGHTNESS = 30;
const MIN_KEPT_PIXELS = 5;

/** The hue of the HSV model in degrees, from channels in any common scale. */
export function hueOf(r: number, g: number, b: number): number {
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  if (d === 0) return 0;
  let sector: number;
  if (max === r) sector = (((g - b) / d + 6) % 6);
  else if (max === g) sector = (b - r) / d + 2;
  else sector = (r - g) / d + 4;
  return sector * 60;
}

/** The theme of the anchor nearest to a hue on the colour circle. */
export function nearestAnchorTheme(hue: number): number {
  let best = HUE_ANCHORS[0];
  let bestDistance = Infinity;
  for (const anchor of HUE_ANCHORS) {
    const diff = Math.abs(hue - anchor.hue);
    const distance = Math.min(diff, 360 - diff);
    // Strictly smaller only, so the earlier anchor keeps a tie.
    if (distance < bestDistance) {
      best = anchor;
      bestDistance = distance;
    }
  }
  return best.theme;
}

/** The theme from RGBA pixel data (4 bytes a pixel), or null for a grey or dark picture. */
export function coverThemeFromPixels(data: ArrayLike<number>): number | null {
  let kept = 0;
  let r = 0;
  let g = 0;
  let b = 0;
  for (let i = 0; i + 2 < data.length; i += 4) {
    const max = Math.max(data[i], data[i + 1], data[i + 2]);
    const min = Math.min(data[i], data[i + 1], data[i + 2]);
    const saturation = max === 0 ? 0 : (max - min) / max;
    if (saturation > MIN_SATURATION && max > MIN_BRIGHTNESS) {
      kept++;
      r += data[i];
      g += data[i + 1];
      b += data[i + 2];
    }
  }
  if (kept < MIN_KEPT_PIXELS) return null;
  return nearestAnchorTheme(hueOf(r / kept, g / kept, b / kept));
}
