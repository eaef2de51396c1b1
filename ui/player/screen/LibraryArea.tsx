import { useMemo } from "react";
import { LibraryPanel } from "../../library/panel/LibraryPanel";
import type { LibraryPanelProps } from "../../library/panel/panelProps";
import { BUILT_IN_CATEGORIES } from "../../library/registries";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";

/** The library panel with the engine's values and entry operations: pinned at the left under the top area. */
export function LibraryArea() {
  const actions = usePlayerActions();
  const selectedChannelSlug = usePlayerState((s) => s.selectedChannelSlug);
  const currentTrackId = usePlayerState((s) => s.slides[s.activeIndex]?.id ?? null);
  const isShuffle = usePlayerState((s) => s.isShuffle);
  const panelOpen = usePlayerState((s) => s.panelOpen);
  const sidebarCollapsed = usePlayerState((s) => s.sidebarCollapsed);
  const view = usePlayerState((s) => s.view);

  const props = useMemo<LibraryPanelProps>(
    () => ({
      isOpen: panelOpen,
      onClose: () => actions.setPanelOpen(false),
      channels: BUILT_IN_CATEGORIES,
      selectedChannelSlug,
      onSelectChannel: actions.onSelectChannel,
      onPlayTracks: actions.onPlayTracks,
      onLoadChannelTracks: actions.onLoadChannelTracks,
      desktopPinned: true,
      desktopCollapsed: sidebarCollapsed,
      currentTrackId,
      isShuffle,
      onToggleShuffle: actions.onToggleShuffle,
      onOpenShorts: actions.onOpenShorts,
      onOpenTikTok: actions.onOpenTikTok,
      isShortsActive: view === "shorts",
      isTikTokActive: view === "tiktok",
      leftOffset: 0,
      topOffset: 72,
    }),
    [actions, panelOpen, selectedChannelSlug, sidebarCollapsed, currentTrackId, isShuffle, view],
  );
  return <LibraryPanel {...props} />;
}
