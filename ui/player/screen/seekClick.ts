import type { MouseEvent } from "react";

/** Where a click fell along an element's width, 0..1 (null for an element without width). */
export function clickedFraction(event: MouseEvent<HTMLElement>): number | null {
  const box = event.currentTarget.getBoundingClientRect();
  if (box.width <= 0) return null;
  return Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
}
