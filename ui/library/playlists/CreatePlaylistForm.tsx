import { useLanguage } from "../../shared/language/languageContext";
import { PLAYLIST_TEXT } from "./texts";
import type { useCreatePlaylistForm } from "./useCreatePlaylistForm";

export function CreatePlaylistForm({ form, accent }: { form: ReturnType<typeof useCreatePlaylistForm>; accent: string }) {
  const { t } = useLanguage();
  return (
    <div data-testid="create-playlist-form" className="mb-3 flex flex-col gap-2 rounded-xl border border-white/10 bg-black/20 p-2">
      <input
        autoFocus
        value={form.name}
        onChange={(e) => form.setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") void form.submit();
          if (e.key === "Escape") form.close();
        }}
        placeholder={t(PLAYLIST_TEXT.namePlaceholder)}
        aria-label={t(PLAYLIST_TEXT.namePlaceholder)}
        className="w-full rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-sm outline-none focus:border-white/30"
      />
      <div className="flex justify-end gap-2">
        <button type="button" onClick={form.close} className="rounded-lg px-3 py-1 text-xs text-white/70 hover:bg-white/10">
          {t(PLAYLIST_TEXT.cancel)}
        </button>
        <button type="button" onClick={() => void form.submit()} style={{ background: accent }} className="rounded-lg px-3 py-1 text-xs font-semibold text-white">
          {t(PLAYLIST_TEXT.create)}
        </button>
      </div>
    </div>
  );
}
