import type { MouseEvent } from "react";

function stopPress(event: MouseEvent) {
  event.stopPropagation();
}

/** Spread on every title-bar control: its presses never reach the bar, so they never drag. */
export const controlProps = { onMouseDown: stopPress, draggable: false } as const;
