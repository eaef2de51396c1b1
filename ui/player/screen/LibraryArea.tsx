import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { LibrarySlot } from "./LibrarySlot";
import { LIBRARY_PANEL_WIDTH } from "./panelLayout";

/** The library panel: pinned at the left, or an overlay while the panel is open. */
export function LibraryArea({ pinned }: { pinned: boolean }) {
  const panelOpen = usePlayerState((s) => s.panelOpen);
  const actions = usePlayerActions();

  if (pinned) {
    return (
      <div className="absolute inset-y-0 left-0 z-10" style={{ width: LIBRARY_PANEL_WIDTH }}>
        <LibrarySlot />
      </div>
    );
  }
  if (!panelOpen) return null;
  return (
    <div data-testid="library-overlay" className="absolute inset-0 z-[300] bg-black/60 backdrop-blur-sm" onClick={() => actions.setPanelOpen(false)}>
      <div className="h-full max-w-[88vw] shadow-2xl" style={{ width: LIBRARY_PANEL_WIDTH }} onClick={(e) => e.stopPropagation()}>
        <LibrarySlot />
      </div>
    </div>
  );
}
