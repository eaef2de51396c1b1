import type { MouseEvent } from "react";
import { ChevronDown, Globe, ListMusic, Loader2, Play, Share2, Shuffle, Trash2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Playlist } from "../../api/communityClient";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { PANEL_TEXT } from "../panel/texts";
import { tracksOf } from "./playlistRules";
import { PlaylistTracks } from "./PlaylistTracks";
import { PLAYLIST_TEXT } from "./texts";

const ICON_BUTTON = "rounded-md p-1 text-white/60 hover:bg-white/10 hover:text-white disabled:opacity-50";

function PublishButton({ playlist }: { playlist: Playlist }) {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const published = useSlice(model.playlists.store, (s) => s.published.has(playlist.id));
  const busy = useSlice(model.playlists.store, (s) => s.busyId === playlist.id);
  const title = t(published ? PLAYLIST_TEXT.unpublish : PLAYLIST_TEXT.publish);
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={published}
      disabled={busy}
      onClick={(event) => {
        event.stopPropagation();
        if (published) void model.playlists.unpublish(playlist);
        else model.dialogs.open({ kind: "publish", playlist });
      }}
      className={ICON_BUTTON + (published ? " text-emerald-400" : "")}
    >
      {busy ? <Loader2 className="size-3.5 animate-spin" aria-hidden /> : published ? <Globe className="size-3.5" aria-hidden /> : <Share2 className="size-3.5" aria-hidden />}
    </button>
  );
}

function ToolLine({ playlist }: { playlist: Playlist }) {
  const { t } = useLanguage();
  const { model, props, accent } = useLibrary();
  const filter = useSlice(model.playlists.store, (s) => s.filters[playlist.id] ?? "");
  const shuffle = props.isShuffle ?? true;
  return (
    <div className="flex items-center gap-2 px-2 pb-1.5">
      <button
        type="button"
        title={t(shuffle ? PLAYLIST_TEXT.shuffleOn : PLAYLIST_TEXT.shuffleOff)}
        aria-pressed={shuffle}
        onClick={() => props.onToggleShuffle()}
        style={shuffle ? { background: accent } : undefined}
        className={"flex items-center gap-1 rounded-md px-2 py-1 text-[10px] font-semibold " + (shuffle ? "text-white" : "border border-white/15 text-white/60")}
      >
        <Shuffle className="size-3" aria-hidden />
        {t(PLAYLIST_TEXT.shuffle)}
      </button>
      <input
        type="search"
        value={filter}
        onChange={(e) => model.playlists.setFilter(playlist.id, e.target.value)}
        placeholder={t(PLAYLIST_TEXT.filterPlaceholder)}
        aria-label={t(PLAYLIST_TEXT.filterPlaceholder)}
        className="min-w-0 flex-1 rounded-md border border-white/10 bg-white/5 px-2 py-1 text-[11px] outline-none focus:border-white/30"
      />
    </div>
  );
}

export function PlaylistRow({ playlist }: { playlist: Playlist }) {
  const { t } = useLanguage();
  const { model, props, userId, narrow, accent } = useLibrary();
  const expanded = useSlice(model.playlists.store, (s) => s.expandedId === playlist.id);
  const tracks = tracksOf(playlist);
  const hasTracks = tracks.length > 0;
  const stop = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  const onEnter = (event: MouseEvent<HTMLElement>) => {
    if (narrow) return;
    const rect = event.currentTarget.getBoundingClientRect();
    model.hover.enter({
      name: playlist.name,
      second: "",
      accent,
      extra: tracks.length + " " + t(PANEL_TEXT.tracksWord),
      rowCentre: rect.top + rect.height / 2,
    });
  };

  return (
    <li data-testid={"playlist-" + playlist.id} className="rounded-xl bg-black/15">
      {/* The name is the row's button; its controls stand beside it, and a click elsewhere on the row toggles too. */}
      <div
        onClick={() => model.playlists.toggleExpanded(playlist.id)}
        onMouseEnter={onEnter}
        onMouseLeave={() => model.hover.leave()}
        className="flex cursor-pointer items-center gap-2 rounded-xl px-2 py-2 hover:bg-white/10"
      >
        <button type="button" aria-expanded={expanded} className="flex min-w-0 flex-1 items-center gap-2 text-left">
          <span className="flex size-8 shrink-0 items-center justify-center rounded-lg" style={{ background: accent + "40", color: accent }}>
            <ListMusic className="size-4" aria-hidden />
          </span>
          <span className="min-w-0 flex-1">
            <span className="block truncate text-sm font-medium">{playlist.name}</span>
            <span className="block text-xs text-white/50">{tracks.length + " " + t(PLAYLIST_TEXT.tracksUnit)}</span>
          </span>
        </button>
        {hasTracks && userId !== null && <PublishButton playlist={playlist} />}
        {hasTracks && (
          <button
            type="button"
            title={t(PLAYLIST_TEXT.play)}
            aria-label={t(PLAYLIST_TEXT.play)}
            onClick={stop(() => {
              props.onPlayTracks(tracks, 0, playlist.id, playlist.name);
              props.onClose();
            })}
            className={ICON_BUTTON}
          >
            <Play className="size-3.5" aria-hidden />
          </button>
        )}
        {!hasTracks && (
          <button
            type="button"
            title={t(PLAYLIST_TEXT.deletePlaylist)}
            aria-label={t(PLAYLIST_TEXT.deletePlaylist)}
            onClick={stop(() => model.dialogs.open({ kind: "deletePlaylist", playlist }))}
            className={ICON_BUTTON}
          >
            <Trash2 className="size-3.5" aria-hidden />
          </button>
        )}
        <ChevronDown aria-hidden className={"size-4 shrink-0 text-white/50 transition-transform " + (expanded ? "rotate-180" : "")} />
      </div>
      {hasTracks && <ToolLine playlist={playlist} />}
      {expanded && <PlaylistTracks playlist={playlist} />}
    </li>
  );
}
