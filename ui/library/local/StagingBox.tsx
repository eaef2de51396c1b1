import { Loader2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { NEW_PLAYLIST } from "./importModel";
import { fileNameOf, withoutExtension } from "./localTracks";
import { LOCAL_TEXT } from "./texts";

/** The files chosen for import, the playlist they go into, and Save with its progress. */
export function StagingBox() {
  const { t } = useLanguage();
  const { model, accent } = useLibrary();
  const { staged, target, newName, saving, progress } = useSlice(model.imports.store, (s) => s);
  const playlists = useSlice(model.playlists.store, (s) => s.playlists);
  return (
    <div data-testid="staging-box" className="mb-3 rounded-xl border border-white/15 bg-black/25 p-3">
      <div className="mb-1 text-xs font-semibold">{staged.length + " " + t(LOCAL_TEXT.filesSelected)}</div>
      <ul className="mb-2 max-h-24 overflow-y-auto text-[11px] text-white/70">
        {staged.map((path) => (
          <li key={path} className="truncate">
            {withoutExtension(fileNameOf(path))}
          </li>
        ))}
      </ul>
      <label className="mb-1 block text-xs text-white/70" htmlFor="staging-target">
        {t(LOCAL_TEXT.addTo)}
      </label>
      <select
        id="staging-target"
        value={target}
        disabled={saving}
        onChange={(e) => model.imports.setTarget(e.target.value)}
        className="mb-2 w-full rounded-lg border border-white/10 bg-[#11162a] px-2 py-1.5 text-xs outline-none"
      >
        <option value={NEW_PLAYLIST}>{t(LOCAL_TEXT.newPlaylist)}</option>
        {playlists.map((playlist) => (
          <option key={playlist.id} value={playlist.id}>
            {playlist.name}
          </option>
        ))}
      </select>
      {target === NEW_PLAYLIST && (
        <input
          value={newName}
          disabled={saving}
          onChange={(e) => model.imports.setNewName(e.target.value)}
          placeholder={t(LOCAL_TEXT.newPlaylistName)}
          aria-label={t(LOCAL_TEXT.newPlaylistName)}
          className="mb-2 w-full rounded-lg border border-white/10 bg-white/5 px-2 py-1.5 text-xs outline-none focus:border-white/30"
        />
      )}
      {saving && (
        <div className="mb-2">
          <div className="mb-1 flex items-center gap-1.5 text-[11px] text-white/70">
            <Loader2 className="size-3 animate-spin" aria-hidden />
            {t(LOCAL_TEXT.saving)}
            <span className="ml-auto" data-testid="import-progress">
              {progress + "%"}
            </span>
          </div>
          <div className="h-1 overflow-hidden rounded bg-white/10">
            <div className="h-full" style={{ width: progress + "%", background: accent }} />
          </div>
        </div>
      )}
      <div className="flex justify-end gap-2">
        <button type="button" disabled={saving} onClick={model.imports.cancel} className="rounded-lg px-3 py-1 text-xs text-white/70 hover:bg-white/10 disabled:opacity-40">
          {t(LOCAL_TEXT.cancel)}
        </button>
        <button
          type="button"
          disabled={saving}
          onClick={() => void model.imports.save()}
          style={{ background: accent }}
          className="rounded-lg px-3 py-1 text-xs font-semibold text-white disabled:opacity-40"
        >
          {t(LOCAL_TEXT.save)}
        </button>
      </div>
    </div>
  );
}
