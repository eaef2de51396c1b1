import { Play } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { formatCount, formatDuration } from "../panel/formats";
import { useLibrary } from "../panel/libraryContext";
import { Spinner } from "../panel/Spinner";
import { CHANNEL_TEXT } from "./texts";
import { useChannelTracks } from "./useChannelTracks";

/** The tracks of an expanded channel; a community channel's plays carry its id and name. */
export function ChannelTrackList({ channelKey, accent, playlist }: { channelKey: string; accent: string; playlist?: { id: string; name: string } }) {
  const { t } = useLanguage();
  const { props } = useLibrary();
  const { loading, tracks, plays } = useChannelTracks(channelKey);

  if (loading) {
    return (
      <div className="flex justify-center py-3">
        <Spinner label={t(CHANNEL_TEXT.loadingTracks)} colour={accent} />
      </div>
    );
  }
  if (tracks.length === 0) return <p className="py-2 text-xs text-white/50">{t(CHANNEL_TEXT.noTracks)}</p>;

  const play = (index: number) => props.onPlayTracks(tracks, index, playlist?.id, playlist?.name);
  return (
    <div data-testid={"tracks-" + channelKey} className="flex flex-col gap-0.5 pt-1">
      <button
        type="button"
        onClick={() => play(0)}
        style={{ background: accent }}
        className="mb-1 flex items-center justify-center gap-1 rounded-lg px-2 py-1 text-xs font-semibold text-white"
      >
        <Play className="size-3" aria-hidden />
        {t(CHANNEL_TEXT.playAll) + tracks.length + ")"}
      </button>
      <ol>
        {tracks.map((track, index) => {
          const playing = track.id === props.currentTrackId;
          const count = plays[track.id] ?? 0;
          return (
            <li key={track.id + ":" + index}>
              <button
                type="button"
                onClick={() => play(index)}
                data-playing={playing || undefined}
                className="flex w-full items-center gap-2 rounded-lg px-1.5 py-1 text-left hover:bg-white/10"
              >
                <span className="w-5 shrink-0 text-center text-[10px] text-white/40">
                  {playing ? <span data-testid="playing-marker" style={{ color: accent }}>♪</span> : index + 1}
                </span>
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-xs">{track.title || t(CHANNEL_TEXT.unknown)}</span>
                  {track.artist && <span className="block truncate text-[10px] text-white/50">{track.artist}</span>}
                </span>
                {(track.durationSec ?? 0) > 0 && <span className="shrink-0 text-[10px] text-white/40">{formatDuration(track.durationSec)}</span>}
                {count > 0 && (
                  <span className="shrink-0 text-[10px] text-white/50" title={playing ? undefined : count + t(CHANNEL_TEXT.plays)}>
                    {formatCount(count)}▶
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ol>
    </div>
  );
}
