import { FolderUp, ListMusic, LogIn, Plus } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { StagingBox } from "../local/StagingBox";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { Spinner } from "../panel/Spinner";
import { CreatePlaylistForm } from "./CreatePlaylistForm";
import { PlaylistRow } from "./PlaylistRow";
import { PLAYLIST_TEXT } from "./texts";
import { useCreatePlaylistForm } from "./useCreatePlaylistForm";

function EmptyState() {
  const { t } = useLanguage();
  const { userId, signIn, accent } = useLibrary();
  if (userId !== null) {
    return (
      <div className="py-8 text-center">
        <ListMusic className="mx-auto mb-2 size-8 text-white/30" aria-hidden />
        <div className="text-sm font-semibold">{t(PLAYLIST_TEXT.noPlaylists)}</div>
        <div className="text-xs text-white/60">{t(PLAYLIST_TEXT.noPlaylistsHint)}</div>
      </div>
    );
  }
  return (
    <div className="py-8 text-center">
      <div className="text-sm font-semibold">{t(PLAYLIST_TEXT.notSignedIn)}</div>
      <div className="mb-3 text-xs text-white/60">{t(PLAYLIST_TEXT.signInHint)}</div>
      <button
        type="button"
        onClick={() => void signIn().catch(() => {})}
        style={{ background: accent }}
        className="inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-xs font-semibold text-white"
      >
        <LogIn className="size-3.5" aria-hidden />
        {t(PLAYLIST_TEXT.signIn)}
      </button>
    </div>
  );
}

export function PlaylistsTab() {
  const { t } = useLanguage();
  const { model, accent } = useLibrary();
  const playlists = useSlice(model.playlists.store, (s) => s.playlists);
  const loading = useSlice(model.playlists.store, (s) => s.loading);
  const notice = useSlice(model.playlists.store, (s) => s.notice);
  const staged = useSlice(model.imports.store, (s) => s.staged.length > 0);
  const saving = useSlice(model.imports.store, (s) => s.saving);
  const form = useCreatePlaylistForm(model.playlists.create);
  const chooseFiles = async () => {
    try {
      if (await model.imports.choose()) model.frame.setTab("playlists");
    } catch {
      // The dialog could not open (outside the desktop host): nothing is staged.
    }
  };

  return (
    <div data-testid="playlists-tab">
      <div className="mb-2 flex items-center gap-2 px-1">
        <h3 className="flex-1 text-sm font-semibold">{t(PLAYLIST_TEXT.myPlaylists)}</h3>
        <button
          type="button"
          title={t(PLAYLIST_TEXT.filesTitle)}
          disabled={saving}
          onClick={() => void chooseFiles()}
          className="flex items-center gap-1 rounded-lg border border-white/15 px-2 py-1 text-xs hover:bg-white/10 disabled:opacity-40"
        >
          <FolderUp className="size-3.5" aria-hidden />
          {t(PLAYLIST_TEXT.files)}
        </button>
        <button type="button" onClick={form.show} style={{ background: accent }} className="flex items-center gap-1 rounded-lg px-2 py-1 text-xs font-semibold text-white">
          <Plus className="size-3.5" aria-hidden />
          {t(PLAYLIST_TEXT.newPlaylist)}
        </button>
      </div>
      {form.open && <CreatePlaylistForm form={form} accent={accent} />}
      {staged && <StagingBox />}
      {notice && (
        <div role="alert" data-testid="playlist-notice" className="mb-2 rounded-lg border border-rose-500/40 bg-rose-500/10 px-3 py-2 text-xs text-rose-200">
          {notice}
        </div>
      )}
      {loading && (
        <div className="flex justify-center py-4">
          <Spinner label={t(PLAYLIST_TEXT.loading)} colour={accent} />
        </div>
      )}
      {!loading && playlists.length === 0 && !form.open && !notice && <EmptyState />}
      <ul className="flex flex-col gap-1">
        {playlists.map((playlist) => (
          <PlaylistRow key={playlist.id} playlist={playlist} />
        ))}
      </ul>
    </div>
  );
}
