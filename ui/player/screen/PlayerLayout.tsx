import "./playerScreen.css";
import { usePlayerState } from "../engine/PlayerContext";
import { VideoPlayers } from "../video/VideoPlayers";
import { AltViewPanel } from "./AltViewPanel";
import { Feed } from "./Feed";
import { LibraryArea } from "./LibraryArea";
import { OfflineNotice } from "./OfflineNotice";
import { contentLeft, isLibraryOverlay } from "./panelLayout";
import { SaveDialog } from "./SaveDialog";
import { SidebarToggle } from "./SidebarToggle";
import { TapPrompt } from "./TapPrompt";
import { useSizeClass } from "./useSizeClass";

/** Everything under the top area: library panel, feed, views, dialog and prompts. */
export function PlayerLayout() {
  const size = useSizeClass();
  const collapsed = usePlayerState((s) => s.sidebarCollapsed);
  const view = usePlayerState((s) => s.view);
  const left = contentLeft(size, collapsed);
  const inFeed = view === "library";

  return (
    <div data-testid="player-layout" className="absolute inset-0 overflow-hidden bg-[#06060f] text-white">
      <Feed size={size} left={left} hidden={!inFeed} />
      <VideoPlayers />
      <LibraryArea />
      {/* The sidebar only changes the layout where the panel is pinned: wide windows. */}
      {inFeed && size === "wide" && <SidebarToggle />}
      {!inFeed && <AltViewPanel left={left} />}
      {inFeed && <OfflineNotice left={left} />}
      <SaveDialog />
      {isLibraryOverlay(size) && <TapPrompt />}
    </div>
  );
}
