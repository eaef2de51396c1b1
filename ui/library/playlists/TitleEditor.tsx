import { useRef, useState } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Track } from "../../shared/track";
import { useLibrary } from "../panel/libraryContext";
import { PLAYLIST_TEXT } from "./texts";

/** The edit field of a track's title: Enter or leaving commits, Escape cancels. */
export function TitleEditor({ playlistId, track }: { playlistId: string; track: Track }) {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const [text, setText] = useState(String(track.title ?? ""));
  // Enter ends the edit and the field then loses focus: only the first of the two counts.
  const done = useRef(false);
  const finish = (commit: boolean) => {
    if (done.current) return;
    done.current = true;
    model.trackMenu.stopEditing();
    if (commit) void model.playlists.renameTrack(playlistId, track.id, text);
  };
  return (
    <input
      autoFocus
      value={text}
      aria-label={t(PLAYLIST_TEXT.rename)}
      onClick={(e) => e.stopPropagation()}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(true);
        if (e.key === "Escape") finish(false);
      }}
      className="w-full rounded border border-white/20 bg-white/10 px-1 py-0.5 text-xs outline-none"
    />
  );
}
