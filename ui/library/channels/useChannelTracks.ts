// An expanded channel's track list: loaded through the player, then its tracks' plays, whose
// sum becomes the channel's total plays.
import { useEffect, useState } from "react";
import type { Track } from "../../shared/track";
import { useLibrary } from "../panel/libraryContext";

export interface ChannelTracks {
  loading: boolean;
  tracks: Track[];
  plays: Readonly<Record<string, number>>;
}

export function sumOfPlays(plays: Readonly<Record<string, unknown>>): number {
  return Object.values(plays).reduce<number>((sum, count) => sum + (typeof count === "number" && Number.isFinite(count) ? count : 0), 0);
}

/** Loads once per mount; the row mounts the list anew each time it expands. */
export function useChannelTracks(channelKey: string): ChannelTracks {
  const { model, props, services } = useLibrary();
  const [result, setResult] = useState<ChannelTracks>({ loading: true, tracks: [], plays: {} });
  const load = props.onLoadChannelTracks;

  useEffect(() => {
    let live = true;
    (async () => {
      const tracks: Track[] = await load(channelKey).catch(() => []);
      if (!live) return;
      setResult({ loading: false, tracks, plays: {} });
      if (tracks.length === 0) return;
      const plays = await services.community.fetchTrackPlays(tracks.map((track) => track.id));
      if (!live) return;
      setResult({ loading: false, tracks, plays });
      model.channels.setTotalPlays(channelKey, sumOfPlays(plays));
    })();
    return () => {
      live = false;
    };
  }, [channelKey, load, model, services]);

  return result;
}
