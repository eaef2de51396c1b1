// Window-size classes of the player screen: the layout changes below 768 px and at 1024 px.

export type SizeClass = "narrow" | "medium" | "wide";

export const MEDIUM_MIN_WIDTH = 768;
export const WIDE_MIN_WIDTH = 1024;

export function sizeClassOf(width: number): SizeClass {
  if (width >= WIDE_MIN_WIDTH) return "wide";
  if (width >= MEDIUM_MIN_WIDTH) return "medium";
  return "narrow";
}
