import { ListMusic, Plus, X } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { PLAYER_TEXT } from "./texts";

function PlaylistRows() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const playlists = usePlayerState((s) => s.playlists);
  const loading = usePlayerState((s) => s.playlistsLoading);

  if (loading) {
    return (
      <div className="flex justify-center py-6" role="status" aria-label={t(PLAYER_TEXT.loadingPlaylists)}>
        <ListMusic className="size-6 animate-pulse text-white/50" aria-hidden />
      </div>
    );
  }
  if (playlists.length === 0) return <p className="py-4 text-center text-sm text-white/60">{t(PLAYER_TEXT.noPlaylists)}</p>;
  return (
    <ul className="flex max-h-[50vh] flex-col gap-1 overflow-y-auto">
      {playlists.map((playlist) => (
        <li key={playlist.id}>
          <button
            type="button"
            onClick={() => void actions.saveToPlaylist(playlist.id)}
            className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left hover:bg-white/10"
          >
            <Plus className="size-4 shrink-0 text-white/60" aria-hidden />
            <span className="min-w-0 flex-1 truncate text-sm">{playlist.name}</span>
            <span className="shrink-0 text-xs text-white/50">
              {(playlist.tracks?.length ?? 0) + " " + t(PLAYER_TEXT.tracksUnit)}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}

/** Picks a playlist for the dialog's track; open while the engine holds a target track. */
export function SaveDialog() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const targetId = usePlayerState((s) => s.saveTargetId);
  const error = usePlayerState((s) => s.playlistError);
  if (targetId === null) return null;

  const close = () => actions.openSaveDialog(null);
  return (
    <div data-testid="save-dialog-backdrop" className="fixed inset-0 z-[9995] flex items-end justify-center bg-black/60 backdrop-blur-sm sm:items-center" onClick={close}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t(PLAYER_TEXT.saveToPlaylist)}
        onClick={(e) => e.stopPropagation()}
        className="w-full max-w-[400px] rounded-t-2xl border border-white/10 bg-[#0b0f1f] p-4 text-white shadow-2xl sm:rounded-2xl"
      >
        <div className="mb-3 flex items-center gap-2">
          <ListMusic className="size-5 text-white/80" aria-hidden />
          <h2 className="flex-1 text-base font-semibold">{t(PLAYER_TEXT.saveToPlaylist)}</h2>
          <button type="button" aria-label={t(PLAYER_TEXT.close)} onClick={close} className="rounded-md p-1 text-white/60 hover:bg-white/10 hover:text-white">
            <X className="size-4" aria-hidden />
          </button>
        </div>
        {error && (
          <div role="alert" className="mb-3 rounded-lg border border-rose-500/40 bg-rose-500/10 px-3 py-2 text-sm text-rose-200">
            {error}
          </div>
        )}
        <PlaylistRows />
      </div>
    </div>
  );
}
