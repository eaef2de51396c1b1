// The sheet that saves a channel video into a playlist, rising from the bottom.
import { Loader2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { FEED_TEXT } from "./texts";
import type { VideoSave } from "./useVideoSave";

export function VideoSaveSheet({ save }: { save: VideoSave }) {
  const { t } = useLanguage();
  if (!save.target) return null;
  return (
    <div data-testid="video-save-overlay" className="absolute inset-0 z-[60] flex items-end bg-black/60" onClick={save.close}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t(FEED_TEXT.saveToPlaylist)}
        onClick={(event) => event.stopPropagation()}
        className="flex max-h-[70vh] w-full flex-col rounded-t-2xl border-t border-white/10 bg-[#0b0f1f] p-4 text-white"
      >
        <div className="mb-3 flex items-center">
          <h2 className="flex-1 text-base font-semibold">{t(FEED_TEXT.saveToPlaylist)}</h2>
          <button type="button" onClick={save.close} className="rounded-md px-2 py-1 text-sm text-white/70 hover:bg-white/10">
            {t(FEED_TEXT.cancel)}
          </button>
        </div>
        {save.loading ? (
          <div className="flex justify-center py-6" role="status" aria-label={t(FEED_TEXT.loadingPlaylists)}>
            <Loader2 className="size-6 animate-spin text-white/60" aria-hidden />
          </div>
        ) : save.playlists.length === 0 ? (
          <p className="py-4 text-center text-sm text-white/60">{t(FEED_TEXT.noPlaylists)}</p>
        ) : (
          <ul className="flex flex-col gap-1 overflow-y-auto">
            {save.playlists.map((playlist) => (
              <li key={playlist.id}>
                <button
                  type="button"
                  onClick={() => void save.save(playlist.id)}
                  className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left hover:bg-white/10"
                >
                  <span className="min-w-0 flex-1 truncate text-sm">{playlist.name}</span>
                  <span className="shrink-0 text-xs text-white/50">{(playlist.tracks?.length ?? 0) + " " + t(FEED_TEXT.tracksUnit)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
