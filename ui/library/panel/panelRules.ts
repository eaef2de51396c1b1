// Rules of the library panel's frame: when it shows, where it stands, how wide it is, which tab
// comes first and how the accent steps when the user chose none.
import { readJson, type KeyValueStore } from "../../shared/storage";

export type PanelTab = "playlists" | "channels" | "search" | "import";

export const PANEL_TABS: readonly PanelTab[] = ["playlists", "channels", "search", "import"];

/** Windows up to this width are narrow: the panel is an overlay there. */
export const NARROW_QUERY = "(max-width: 1023px)";
export const NARROW_PANEL_WIDTH = 300;
export const DEFAULT_PANEL_WIDTH = 320;
export const MIN_PANEL_WIDTH = 260;
export const MAX_PANEL_WIDTH = 540;
export const DEFAULT_LEFT_OFFSET = 52;
export const ACCENT_STEP_MS = 60_000;

export interface VisibilityInput {
  mounted: boolean;
  isOpen: boolean;
  pinned: boolean;
  collapsed: boolean;
  narrow: boolean;
}

/** Whether anything of the panel is drawn at all. */
export function panelDrawn({ mounted, isOpen, pinned }: VisibilityInput): boolean {
  return mounted && (pinned || isOpen);
}

/** Whether the panel is in view: wide windows show it open or pinned and not collapsed. */
export function panelVisible(input: VisibilityInput): boolean {
  if (!panelDrawn(input)) return false;
  if (input.narrow) return input.isOpen;
  return input.isOpen || (input.pinned && !input.collapsed);
}

export interface PanelBox {
  left: number;
  top: number;
  width: number;
}

export function panelBox(narrow: boolean, width: number, leftOffset = DEFAULT_LEFT_OFFSET, topOffset = 0): PanelBox {
  return narrow ? { left: 0, top: topOffset, width: NARROW_PANEL_WIDTH } : { left: leftOffset, top: topOffset, width };
}

export function clampPanelWidth(width: number): number {
  return Math.min(MAX_PANEL_WIDTH, Math.max(MIN_PANEL_WIDTH, width));
}

/** Width while dragging the handle: the width at the press plus the pointer's movement. */
export function draggedWidth(widthAtPress: number, xAtPress: number, x: number): number {
  return clampPanelWidth(widthAtPress + (x - xAtPress));
}

/** "playlists" when the player last played a playlist, otherwise "channels". */
export function firstTab(storage: KeyValueStore): PanelTab {
  const context = readJson(storage, "music_last_ctx");
  const type = context !== null && typeof context === "object" ? (context as Record<string, unknown>).type : undefined;
  return type === "playlist" ? "playlists" : "channels";
}

export function nextAccentIndex(index: number, count: number): number {
  return (index + 1) % count;
}
