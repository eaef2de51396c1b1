// Pure mappings from catalogue and service records to Tracks.
import type { ChannelTrackEntry } from "../api/communityClient";
import type { Track } from "../shared/track";
import { deriveMediaIds } from "./deriveMediaIds";

/** A text member of a record from outside: its text, else undefined (a missing text reads as empty). */
const textOf = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const numberOf = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);

/**
 * A track as a screen may show it: `title`, `artist` and `audioUrl` are texts ("" when they are
 * not), `durationSec` a number (0 when it is not), `source` and `thumbnailUrl` texts or absent.
 * Other members are kept as they came.
 */
export function withReadableMembers(track: Track): Track {
  const record = track as unknown as Record<string, unknown>;
  const readable: Track = { ...track, title: textOf(record.title) ?? "", audioUrl: textOf(record.audioUrl) ?? "" };
  if ("artist" in record) readable.artist = textOf(record.artist) ?? "";
  if ("durationSec" in record) readable.durationSec = numberOf(record.durationSec) ?? 0;
  for (const member of ["source", "thumbnailUrl"] as const) {
    if (member in record && textOf(record[member]) === undefined) delete readable[member];
  }
  return readable;
}

/** A community channel's entry: snake-case or camel-case members, YouTube by default. */
export function communityEntryToTrack(entry: ChannelTrackEntry): Track {
  const audioUrl = textOf(entry.audioUrl) ?? textOf(entry.audio_url) ?? "";
  const base = deriveMediaIds({
    id: (entry.id ?? entry.track_id) as string,
    title: textOf(entry.title) ?? "",
    artist: textOf(entry.artist) ?? "",
    audioUrl,
    durationSec: numberOf(entry.durationSec) ?? numberOf(entry.duration_sec) ?? 0,
    source: textOf(entry.source) ?? "youtube",
    thumbnailUrl: textOf(entry.thumbnailUrl) ?? textOf(entry.thumbnail_url),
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
