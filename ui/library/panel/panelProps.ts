// What the player screen hands the library panel: its place, the engine's values and the
// engine's entry operations.
import type { Track } from "../../shared/track";
import type { BuiltInCategory } from "../registries";

export interface LibraryPanelProps {
  /** Shown as an overlay (narrow windows). */
  isOpen: boolean;
  onClose(): void;
  channels: readonly BuiltInCategory[];
  /** The channel key the player is tuned to, or "playlist". */
  selectedChannelSlug: string | null;
  onSelectChannel(key: string): void;
  onPlayTracks(tracks: Track[], startIndex?: number, playlistId?: string, playlistName?: string): void;
  onLoadChannelTracks(key: string): Promise<Track[]>;
  /** Stays in place on wide windows. */
  desktopPinned?: boolean;
  /** The user hid the pinned panel. */
  desktopCollapsed?: boolean;
  currentTrackId?: string | null;
  isShuffle?: boolean;
  onToggleShuffle(): void;
  onOpenShorts(): void;
  onOpenTikTok(): void;
  isShortsActive?: boolean;
  isTikTokActive?: boolean;
  leftOffset?: number;
  topOffset?: number;
}
