import { useLanguage } from "../../shared/language/languageContext";
import type { Playlist } from "../../api/communityClient";
import { DialogFrame } from "../panel/DialogFrame";
import { useLibrary } from "../panel/libraryContext";
import { Swatches } from "../panel/Swatches";
import { ANY_MOOD, GENRES, MOODS } from "./publishOptions";
import { PLAYLIST_TEXT } from "./texts";
import { usePublishForm } from "./usePublishForm";

const FIELD = "w-full rounded-lg border border-white/10 bg-[#11162a] px-3 py-2 text-sm outline-none focus:border-white/30";
const LABEL = "mb-1 mt-3 block text-xs text-white/70";

export function PublishDialog({ playlist }: { playlist: Playlist }) {
  const { t } = useLanguage();
  const { model, userId } = useLibrary();
  const form = usePublishForm(playlist.name);
  const close = () => model.dialogs.close();
  const publish = () => {
    if (!form.canPublish || userId === null) return;
    close();
    void model.playlists.publish(playlist, form.values, userId);
  };
  return (
    <DialogFrame title={t(PLAYLIST_TEXT.publishTitle)} subtitle={playlist.name} onClose={close}>
      <div className="min-h-0 overflow-y-auto pr-1">
        <label className={LABEL + " mt-0"} htmlFor="publish-name">
          {t(PLAYLIST_TEXT.channelName)}
        </label>
        <input id="publish-name" value={form.values.name} onChange={(e) => form.set("name", e.target.value)} placeholder={t(PLAYLIST_TEXT.channelNamePlaceholder)} className={FIELD} />
        <label className={LABEL} htmlFor="publish-description">
          {t(PLAYLIST_TEXT.description)}
        </label>
        <textarea
          id="publish-description"
          rows={2}
          value={form.values.description}
          onChange={(e) => form.set("description", e.target.value)}
          placeholder={t(PLAYLIST_TEXT.descriptionPlaceholder)}
          className={FIELD}
        />
        <label className={LABEL} htmlFor="publish-genre">
          {t(PLAYLIST_TEXT.genre)}
        </label>
        <select id="publish-genre" value={form.values.genre} onChange={(e) => form.set("genre", e.target.value)} className={FIELD}>
          {GENRES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <label className={LABEL} htmlFor="publish-mood">
          {t(PLAYLIST_TEXT.mood)}
        </label>
        <select id="publish-mood" value={form.values.mood} onChange={(e) => form.set("mood", e.target.value)} className={FIELD}>
          <option value="">{t(ANY_MOOD)}</option>
          {MOODS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <label className={LABEL} htmlFor="publish-tags">
          {t(PLAYLIST_TEXT.tags)}
        </label>
        <input id="publish-tags" value={form.values.tags} onChange={(e) => form.set("tags", e.target.value)} placeholder={t(PLAYLIST_TEXT.tagsPlaceholder)} className={FIELD} />
        <div className={LABEL}>{t(PLAYLIST_TEXT.channelColour)}</div>
        <Swatches value={form.values.accent} onChange={(colour) => form.set("accent", colour)} label={t(PLAYLIST_TEXT.channelColour)} />
      </div>
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" onClick={close} className="rounded-lg px-3 py-1.5 text-sm text-white/70 hover:bg-white/10">
          {t(PLAYLIST_TEXT.cancel)}
        </button>
        <button
          type="button"
          disabled={!form.canPublish}
          onClick={publish}
          style={{ background: form.values.accent || "#4f46e5" }}
          className="rounded-lg px-3 py-1.5 text-sm font-semibold text-white disabled:opacity-40"
        >
          {t(PLAYLIST_TEXT.publishButton)}
        </button>
      </div>
    </DialogFrame>
  );
}
