// Pure mappings from catalogue and service records to Tracks.
import type { ChannelTrackEntry } from "../api/communityClient";
import type { Track } from "../shared/track";
import { deriveMediaIds } from "./deriveMediaIds";

/** A community channel's entry: snake-case or camel-case members, YouTube by default. */
export function communityEntryToTrack(entry: ChannelTrackEntry): Track {
  const audioUrl = entry.audioUrl ?? entry.audio_url ?? "";
  const base = deriveMediaIds({
    id: (entry.id ?? entry.track_id) as string,
    title: entry.title as string,
    artist: entry.artist ?? "",
    audioUrl,
    durationSec: entry.durationSec ?? entry.duration_sec ?? 0,
    source: entry.source ?? "youtube",
    thumbnailUrl: entry.thumbnailUrl ?? entry.thumbnail_url,
    youtubeId: entry.youtubeId,
    tiktokId: entry.tiktokId,
    facebookId: entry.facebookId,
  });
  const track: Track = { ...base };
  delete track.facebookIsReel;
  const isReel =
    audioUrl.startsWith("fbreel:") || (entry.facebookId !== undefined && !audioUrl.startsWith("fb:"));
  if (isReel) track.facebookIsReel = true;
  return track;
}

/** A collection file's entry keeps every field and gains `thumbnailUrl` from `coverUrl`. */
export function collectionEntryToTrack(entry: Record<string, unknown>): Track {
  const track = { ...entry, thumbnailUrl: entry.thumbnailUrl ?? entry.coverUrl } as Track;
  const derived = deriveMediaIds(track);
  if (derived.facebookIsReel !== undefined && !derived.audioUrl?.startsWith("fbreel:")) {
    delete derived.facebookIsReel;
  }
  return derived;
}

export interface VideoItem {
  id: string;
  channelSlug: string;
  channelName: string;
  coverUrl: string;
  videoUrl: string;
  caption: string;
}

/** A channel video saved to a playlist. */
export function videoItemToTrack(item: VideoItem): Track {
  return {
    id: item.id,
    title: item.caption || item.channelName,
    artist: item.channelName,
    audioUrl: "",
    durationSec: 0,
    source: "tiktok",
    thumbnailUrl: item.coverUrl,
    tiktokId: item.id,
    isVideo: true,
  };
}
