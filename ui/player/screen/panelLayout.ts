// Where the library panel stands: pinned beside the feed on wide windows, else an overlay.
import type { SizeClass } from "./windowSize";

export const LIBRARY_PANEL_WIDTH = 320;

/**
 * The library panel is an overlay wherever it is not pinned by its size class (below 1024 px,
 * the panel's own rule): there the card's menu button opens it, so every width from the
 * window's minimum reaches channels, playlists and the two video views.
 */
export function isLibraryOverlay(size: SizeClass): boolean {
  return size !== "wide";
}

export function isLibraryPinned(size: SizeClass, sidebarCollapsed: boolean): boolean {
  return size === "wide" && !sidebarCollapsed;
}

/** The left edge of the feed and of the alternative views. */
export function contentLeft(size: SizeClass, sidebarCollapsed: boolean): number {
  return isLibraryPinned(size, sidebarCollapsed) ? LIBRARY_PANEL_WIDTH : 0;
}
