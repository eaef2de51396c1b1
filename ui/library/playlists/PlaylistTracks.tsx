import { HardDrive, X } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import { formatDuration } from "../panel/formats";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { filteredTracks, isLocalFileTrack, menuPosition, tracksOf } from "./playlistRules";
import { PLAYLIST_TEXT } from "./texts";
import { TitleEditor } from "./TitleEditor";

function TrackRow({ playlist, track, index, position }: { playlist: Playlist; track: Track; index: number; position: number }) {
  const { t } = useLanguage();
  const { model, props, accent } = useLibrary();
  const editing = useSlice(model.trackMenu.store, (s) => s.editing?.playlistId === playlist.id && s.editing.trackId === track.id);
  const playing = track.id === props.currentTrackId;
  const play = () => {
    if (editing) return;
    props.onPlayTracks(tracksOf(playlist), index, playlist.id, playlist.name);
    props.onClose();
  };
  return (
    <li
      data-testid={"track-" + track.id}
      onClick={play}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        const { left, top } = menuPosition(event.clientX, event.clientY, window.innerWidth, window.innerHeight);
        model.trackMenu.open({ left, top, playlistId: playlist.id, track });
      }}
      className="flex cursor-pointer items-center gap-2 rounded-lg px-2 py-1 hover:bg-white/10"
    >
      <span className="w-5 shrink-0 text-center text-[10px] text-white/40">
        {playing ? (
          <span data-testid="playing-marker" style={{ color: accent }}>
            ♪
          </span>
        ) : (
          position
        )}
      </span>
      {track.thumbnailUrl && <img src={track.thumbnailUrl} alt="" className="size-7 shrink-0 rounded object-cover" />}
      <span className="min-w-0 flex-1">
        {editing ? (
          <TitleEditor playlistId={playlist.id} track={track} />
        ) : (
          <span className="flex items-center gap-1">
            <span className="truncate text-xs">{track.title}</span>
            {isLocalFileTrack(track) && <HardDrive className="size-3 shrink-0 text-white/50" aria-label={t(PLAYLIST_TEXT.localFile)} />}
          </span>
        )}
        {track.artist && <span className="block truncate text-[10px] text-white/50">{track.artist}</span>}
      </span>
      <span className="shrink-0 text-[10px] text-white/40">{formatDuration(track.durationSec)}</span>
      <button
        type="button"
        title={t(PLAYLIST_TEXT.removeTrack)}
        aria-label={t(PLAYLIST_TEXT.removeTrack)}
        onClick={(event) => {
          event.stopPropagation();
          void model.playlists.removeTrack(playlist.id, track.id);
        }}
        className="rounded p-0.5 text-white/40 hover:bg-white/10 hover:text-white"
      >
        <X className="size-3" aria-hidden />
      </button>
    </li>
  );
}

/** The tracks of an expanded playlist that match its filter. */
export function PlaylistTracks({ playlist }: { playlist: Playlist }) {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const filter = useSlice(model.playlists.store, (s) => s.filters[playlist.id] ?? "");
  const tracks = tracksOf(playlist);
  if (tracks.length === 0) return <p className="px-3 pb-2 text-xs text-white/50">{t(PLAYLIST_TEXT.emptyPlaylist)}</p>;
  return (
    <ol data-testid={"tracks-" + playlist.id} className="px-1 pb-2">
      {filteredTracks(tracks, filter).map(({ track, index }, shown) => (
        <TrackRow key={track.id} playlist={playlist} track={track} index={index} position={shown + 1} />
      ))}
    </ol>
  );
}
