// The gradient "track": the card's accent, strongest at the bars' tops and fading towards their
// base, over a transparent background.

export const TRACK_GRADIENT = "track";

export interface ColorStop {
  pos: number;
  color: string;
}

export interface GradientSpec {
  bgColor: string;
  colorStops: ColorStop[];
}

const PAIR = /^[0-9a-f]{2}$/i;

/** "#rrggbb" → [r, g, b]; each two-digit pair is one channel, an unreadable pair counts as 0. */
export function accentChannels(accent: string): [number, number, number] {
  const channel = (start: number) => {
    const pair = accent.slice(start, start + 2);
    return PAIR.test(pair) ? parseInt(pair, 16) : 0;
  };
  return [channel(1), channel(3), channel(5)];
}

export function trackGradient(accent: string): GradientSpec {
  const [r, g, b] = accentChannels(accent);
  const at = (pos: number, alpha: number): ColorStop => ({ pos, color: `rgba(${r}, ${g}, ${b}, ${alpha})` });
  return { bgColor: "transparent", colorStops: [at(0, 1), at(0.45, 0.82), at(1, 0.22)] };
}
