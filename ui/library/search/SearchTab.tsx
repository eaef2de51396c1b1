import { Check, ListPlus, Play, Search } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Track } from "../../shared/track";
import { formatDuration } from "../panel/formats";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { Spinner } from "../panel/Spinner";
import { SEARCH_TEXT } from "./texts";

function ResultRow({ track }: { track: Track }) {
  const { t } = useLanguage();
  const { model, props, accent } = useLibrary();
  const selected = useSlice(model.search.store, (s) => s.selectedId === track.id);
  const youtubeId = track.youtubeId ?? "";
  const added = useSlice(model.dialogs.store, (s) => s.addedYoutubeIds.has(youtubeId));
  const duration = formatDuration(track.durationSec);
  return (
    <li data-testid={"result-" + track.id} className={"rounded-xl " + (selected ? "bg-white/10" : "")}>
      <button
        type="button"
        aria-pressed={selected}
        onClick={() => model.search.toggleSelected(track.id)}
        className="flex w-full items-center gap-2 rounded-xl px-2 py-1.5 text-left hover:bg-white/10"
      >
        {track.thumbnailUrl ? (
          <img src={track.thumbnailUrl} alt="" className="size-10 shrink-0 rounded-md object-cover" />
        ) : (
          <span className="size-10 shrink-0 rounded-md bg-white/10" />
        )}
        <span className="min-w-0 flex-1">
          <span className="line-clamp-2 text-xs font-medium">{track.title}</span>
          <span className="block truncate text-[10px] text-white/50">{track.artist + (duration ? " · " + duration : "")}</span>
        </span>
      </button>
      {selected && (
        <div className="flex gap-2 px-2 pb-2">
          <button
            type="button"
            onClick={() => {
              props.onPlayTracks([track], 0);
              props.onClose();
            }}
            style={{ background: accent }}
            className="flex flex-1 items-center justify-center gap-1 rounded-lg px-2 py-1.5 text-xs font-semibold text-white"
          >
            <Play className="size-3.5" aria-hidden />
            {t(SEARCH_TEXT.play)}
          </button>
          <button
            type="button"
            disabled={added}
            onClick={() => model.dialogs.open({ kind: "addToPlaylist", track, youtubeId })}
            className="flex flex-1 items-center justify-center gap-1 rounded-lg border border-white/15 px-2 py-1.5 text-xs font-semibold disabled:opacity-60"
          >
            {added ? <Check className="size-3.5" aria-hidden /> : <ListPlus className="size-3.5" aria-hidden />}
            {t(added ? SEARCH_TEXT.added : SEARCH_TEXT.addToPlaylist)}
          </button>
        </div>
      )}
    </li>
  );
}

function SearchStatus() {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const { text, results, searching, error } = useSlice(model.search.store, (s) => s);
  if (searching) {
    return (
      <div className="flex items-center justify-center gap-2 py-6 text-sm text-white/60">
        <Spinner label={t(SEARCH_TEXT.searching)} className="size-4" />
        {t(SEARCH_TEXT.searching)}
      </div>
    );
  }
  if (error) {
    return (
      <div role="alert" className="rounded-xl border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm text-amber-100">
        <div className="font-semibold">{"⚠️ " + t(SEARCH_TEXT.failed)}</div>
        <div className="text-xs">{error}</div>
      </div>
    );
  }
  if (results.length > 0) return null;
  if (text !== "") return <p className="py-6 text-center text-sm text-white/60">{t(SEARCH_TEXT.noResults)}</p>;
  return (
    <div className="py-6 text-center">
      <div className="text-sm font-semibold">{t(SEARCH_TEXT.emptyTitle)}</div>
      <div className="text-xs text-white/60">{t(SEARCH_TEXT.emptyHint)}</div>
    </div>
  );
}

export function SearchTab() {
  const { t } = useLanguage();
  const { model, accent } = useLibrary();
  const text = useSlice(model.search.store, (s) => s.text);
  const searching = useSlice(model.search.store, (s) => s.searching);
  const results = useSlice(model.search.store, (s) => s.results);
  return (
    <div data-testid="search-tab">
      <form
        className="mb-3 flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          void model.search.search();
        }}
      >
        <input
          type="search"
          value={text}
          onChange={(e) => model.search.setText(e.target.value)}
          placeholder={t(SEARCH_TEXT.placeholder)}
          aria-label={t(SEARCH_TEXT.placeholder)}
          className="min-w-0 flex-1 rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-sm outline-none focus:border-white/30"
        />
        <button
          type="submit"
          disabled={searching || text.trim() === ""}
          aria-label={t(SEARCH_TEXT.search)}
          style={{ background: accent }}
          className="rounded-lg px-3 text-white disabled:opacity-40"
        >
          <Search className="size-4" aria-hidden />
        </button>
      </form>
      <SearchStatus />
      <ul className="flex flex-col gap-1">
        {results.map((track) => (
          <ResultRow key={track.id} track={track} />
        ))}
      </ul>
    </div>
  );
}
