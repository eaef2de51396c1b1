import { useRef } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { PLAYLIST_TEXT } from "./texts";
import { useOutsideClose } from "./useOutsideClose";

/** The small menu of a right-clicked track: rename it, or add it to another playlist. */
export function TrackContextMenu() {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const menu = useSlice(model.trackMenu.store, (s) => s.menu);
  const ref = useRef<HTMLDivElement>(null);
  useOutsideClose(ref, menu !== null, model.trackMenu.close);
  if (!menu) return null;
  const item = "block w-full rounded-md px-3 py-1.5 text-left text-xs hover:bg-white/10";
  return (
    <div
      ref={ref}
      role="menu"
      data-testid="track-menu"
      style={{ left: menu.left, top: menu.top }}
      className="fixed z-[9100] w-48 rounded-xl border border-white/10 bg-[#0b0f1f] p-1 text-white shadow-2xl"
    >
      <div className="truncate px-3 py-1 text-[11px] font-semibold text-white/60">{menu.track.title}</div>
      <button type="button" role="menuitem" className={item} onClick={() => model.trackMenu.startEditing(menu.playlistId, menu.track.id)}>
        {t(PLAYLIST_TEXT.rename)}
      </button>
      <button
        type="button"
        role="menuitem"
        className={item}
        onClick={() => {
          model.trackMenu.close();
          model.dialogs.open({ kind: "addToPlaylist", track: menu.track, youtubeId: null });
        }}
      >
        {t(PLAYLIST_TEXT.addToAnother)}
      </button>
    </div>
  );
}
