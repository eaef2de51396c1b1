import { ChannelsTab } from "../channels/ChannelsTab";
import { ImportTab } from "../links/ImportTab";
import { PlaylistsTab } from "../playlists/PlaylistsTab";
import { SearchTab } from "../search/SearchTab";
import { TrackContextMenu } from "../playlists/TrackContextMenu";
import { HoverCard } from "./HoverCard";
import { useLibrary, useSlice } from "./libraryContext";
import { PanelDialogs } from "./PanelDialogs";
import { PanelHeader } from "./PanelHeader";
import type { PanelBox } from "./panelRules";
import { PanelTabs } from "./PanelTabs";
import { ResizeHandle } from "./ResizeHandle";

function ActiveTab() {
  const { model } = useLibrary();
  const tab = useSlice(model.frame.store, (s) => s.tab);
  if (tab === "playlists") return <PlaylistsTab />;
  if (tab === "search") return <SearchTab />;
  if (tab === "import") return <ImportTab />;
  return <ChannelsTab />;
}

/** The panel's layer: backdrop on narrow windows, the panel, its hover card, menus and dialogs. */
export function PanelBody({ box, accentIndex, background }: { box: PanelBox; accentIndex: number; background: string }) {
  const { narrow, props } = useLibrary();
  return (
    <>
      {narrow && (
        <div data-testid="library-backdrop" className="fixed inset-0 z-[290] bg-black/60 backdrop-blur-sm" onClick={() => props.onClose()} />
      )}
      <aside
        data-testid="library-panel"
        aria-label="Library"
        data-accent={accentIndex}
        style={{ left: box.left, top: box.top, width: box.width, background }}
        className={
          "fixed bottom-0 flex flex-col border-r border-white/10 text-white shadow-2xl " +
          (narrow ? "z-[300] animate-[librarySlideIn_0.2s_ease-out]" : "z-50")
        }
      >
        <PanelHeader />
        <PanelTabs />
        <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-6">
          <ActiveTab />
        </div>
        {!narrow && <ResizeHandle />}
      </aside>
      {!narrow && <HoverCard panelRight={box.left + box.width} />}
      <TrackContextMenu />
      <PanelDialogs />
    </>
  );
}
