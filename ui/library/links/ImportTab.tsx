import { ListPlus, Play, Upload } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Bilingual } from "../../shared/bilingual";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { LINK_TEXT } from "./texts";

function LinkCard({ title, hint, placeholder, testId }: { title: Bilingual; hint: Bilingual; placeholder: Bilingual; testId: string }) {
  const { t } = useLanguage();
  const { model, props, accent } = useLibrary();
  const text = useSlice(model.links.store, (s) => s.text);
  const error = useSlice(model.links.store, (s) => s.error);
  const empty = text.trim() === "";
  const playNow = () => {
    const track = model.links.take();
    if (!track) return;
    props.onPlayTracks([track], 0);
    props.onClose();
  };
  const addToPlaylist = () => {
    const track = model.links.take();
    if (track) model.dialogs.open({ kind: "addToPlaylist", track, youtubeId: null });
  };
  return (
    <section data-testid={testId} className="mb-3 rounded-xl border border-white/10 bg-black/20 p-3">
      <h3 className="text-sm font-semibold">{t(title)}</h3>
      <p className="mb-2 text-xs text-white/60">{t(hint)}</p>
      <input
        type="url"
        value={text}
        onChange={(e) => model.links.setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") addToPlaylist();
        }}
        placeholder={t(placeholder)}
        aria-label={t(title)}
        className="mb-2 w-full rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-xs outline-none focus:border-white/30"
      />
      {error && (
        <p role="alert" className="mb-2 text-xs text-rose-300">
          {t(error)}
        </p>
      )}
      <div className="flex gap-2">
        <button
          type="button"
          disabled={empty}
          onClick={playNow}
          style={{ background: accent }}
          className="flex flex-1 items-center justify-center gap-1 rounded-lg px-2 py-1.5 text-xs font-semibold text-white disabled:opacity-40"
        >
          <Play className="size-3.5" aria-hidden />
          {t(LINK_TEXT.playNow)}
        </button>
        <button
          type="button"
          disabled={empty}
          onClick={addToPlaylist}
          className="flex flex-1 items-center justify-center gap-1 rounded-lg border border-white/15 px-2 py-1.5 text-xs font-semibold disabled:opacity-40"
        >
          <ListPlus className="size-3.5" aria-hidden />
          {t(LINK_TEXT.addToPlaylist)}
        </button>
      </div>
    </section>
  );
}

export function ImportTab() {
  const { t } = useLanguage();
  const { model, accent } = useLibrary();
  return (
    <div data-testid="import-tab">
      <p className="mb-3 text-xs leading-relaxed text-white/70">
        {t(LINK_TEXT.hintStart)}
        <strong className="text-white">{t(LINK_TEXT.keywordOne)}</strong>
        {t(LINK_TEXT.or)}
        <strong className="text-white">{t(LINK_TEXT.keywordTwo)}</strong>
        {t(LINK_TEXT.hintEnd)}
      </p>
      <button
        type="button"
        onClick={() => model.frame.setTab("playlists")}
        style={{ background: accent }}
        className="mb-3 flex w-full items-center justify-center gap-1.5 rounded-xl px-3 py-2 text-xs font-semibold text-white"
      >
        <Upload className="size-3.5" aria-hidden />
        {t(LINK_TEXT.uploadMp3)}
      </button>
      <LinkCard title={LINK_TEXT.youtubeTitle} hint={LINK_TEXT.youtubeHint} placeholder={LINK_TEXT.youtubePlaceholder} testId="youtube-card" />
      <LinkCard title={LINK_TEXT.facebookTitle} hint={LINK_TEXT.facebookHint} placeholder={LINK_TEXT.facebookPlaceholder} testId="facebook-card" />
    </div>
  );
}
