// Where a floating player stands: over the whole feed when expanded, else over the active
// card's media area (between the channel badge and the track information).
import type { FeedBox } from "../engine/types";

export const CARD_MEDIA_TOP = 88;
export const CARD_MEDIA_BOTTOM = 130;
export const EXPANDED_LAYER = 450;
export const CARD_LAYER = 20;

export interface FloatingPlacement extends FeedBox {
  zIndex: number;
}

export function floatingPlacement(expanded: boolean, feedBox: FeedBox | null, cardBox: FeedBox | null): FloatingPlacement | null {
  if (expanded) return feedBox ? { ...feedBox, zIndex: EXPANDED_LAYER } : null;
  if (!cardBox) return null;
  return {
    left: cardBox.left,
    top: cardBox.top + CARD_MEDIA_TOP,
    width: cardBox.width,
    height: Math.max(0, cardBox.height - CARD_MEDIA_TOP - CARD_MEDIA_BOTTOM),
    zIndex: CARD_LAYER,
  };
}

/** Feed pages a wheel movement scrolls (the wheel's pixels over one feed height). */
export function wheelPages(deltaY: number, feedHeight: number): number {
  return feedHeight > 0 ? deltaY / feedHeight : 0;
}
