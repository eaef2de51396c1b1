// Where the library panel stands: pinned beside the feed on wide windows, else an overlay.
import type { SizeClass } from "./windowSize";

export const LIBRARY_PANEL_WIDTH = 320;

export function isLibraryPinned(size: SizeClass, sidebarCollapsed: boolean): boolean {
  return size === "wide" && !sidebarCollapsed;
}

/** The left edge of the feed and of the alternative views. */
export function contentLeft(size: SizeClass, sidebarCollapsed: boolean): number {
  return isLibraryPinned(size, sidebarCollapsed) ? LIBRARY_PANEL_WIDTH : 0;
}
