import { Check, Plus } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { DialogFrame } from "../panel/DialogFrame";
import type { PanelDialog } from "../panel/dialogModel";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { holdsTrack, tracksOf } from "./playlistRules";
import { PLAYLIST_TEXT } from "./texts";

/** Chooses the playlist a track goes into; a check marks those that hold it already. */
export function AddToPlaylistDialog({ dialog }: { dialog: Extract<PanelDialog, { kind: "addToPlaylist" }> }) {
  const { track, youtubeId } = dialog;
  const { t } = useLanguage();
  const { model } = useLibrary();
  const playlists = useSlice(model.playlists.store, (s) => s.playlists);
  const notice = useSlice(model.playlists.store, (s) => s.notice);
  const close = () => model.dialogs.close();
  const choose = async (playlistId: string) => {
    if (!(await model.playlists.addTrack(playlistId, track))) return;
    if (youtubeId) model.dialogs.markAdded(youtubeId);
    // The user may have opened another dialog meanwhile: only this one closes.
    model.dialogs.closeIf(dialog);
  };
  return (
    <DialogFrame title={t(PLAYLIST_TEXT.addTitle)} subtitle={track.title} onClose={close}>
      {notice && (
        <div role="alert" className="mb-2 rounded-lg border border-rose-500/40 bg-rose-500/10 px-3 py-2 text-xs text-rose-200">
          {notice}
        </div>
      )}
      {playlists.length === 0 ? (
        <p className="py-4 text-center text-sm text-white/60">{t(PLAYLIST_TEXT.noPlaylistsCreateFirst)}</p>
      ) : (
        <ul className="flex min-h-0 flex-col gap-1 overflow-y-auto">
          {playlists.map((playlist) => {
            const held = holdsTrack(playlist, track.id);
            return (
              <li key={playlist.id}>
                <button
                  type="button"
                  data-held={held || undefined}
                  onClick={() => void choose(playlist.id)}
                  className="flex w-full items-center gap-3 rounded-xl px-3 py-2 text-left hover:bg-white/10"
                >
                  {held ? <Check className="size-4 shrink-0 text-emerald-400" aria-label="✓" /> : <Plus className="size-4 shrink-0 text-white/60" aria-hidden />}
                  <span className="min-w-0 flex-1 truncate text-sm">{playlist.name}</span>
                  <span className="shrink-0 text-xs text-white/50">{tracksOf(playlist).length + t(PLAYLIST_TEXT.tracksEnglish)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </DialogFrame>
  );
}
