import { useLanguage } from "../../shared/language/languageContext";
import type { Playlist } from "../../api/communityClient";
import { DialogFrame } from "../panel/DialogFrame";
import { useLibrary } from "../panel/libraryContext";
import { PLAYLIST_TEXT } from "./texts";

export function DeletePlaylistDialog({ playlist }: { playlist: Playlist }) {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const close = () => model.dialogs.close();
  return (
    <DialogFrame title={t(PLAYLIST_TEXT.deleteTitle)} onClose={close}>
      <p className="text-sm text-white/70">{t(PLAYLIST_TEXT.deleteWarning)}</p>
      <p className="mt-2 truncate text-sm font-semibold">{"“" + playlist.name + "”"}</p>
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" onClick={close} className="rounded-lg px-3 py-1.5 text-sm text-white/70 hover:bg-white/10">
          {t(PLAYLIST_TEXT.cancel)}
        </button>
        <button
          type="button"
          onClick={() => {
            close();
            void model.playlists.deletePlaylist(playlist.id);
          }}
          className="rounded-lg bg-rose-600 px-3 py-1.5 text-sm font-semibold text-white"
        >
          {t(PLAYLIST_TEXT.delete)}
        </button>
      </div>
    </DialogFrame>
  );
}
