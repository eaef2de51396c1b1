// A search result of the music service as a Track.
import type { MusicSearchResult } from "../../api/musicClient";
import type { Track } from "../../shared/track";

export function searchResultToTrack(result: MusicSearchResult): Track {
  return {
    id: "yt_" + result.youtube_id,
    title: result.title,
    artist: result.artist,
    audioUrl: "yt:" + result.youtube_id,
    durationSec: result.duration_sec,
    source: "youtube",
    thumbnailUrl: result.thumbnail,
    youtubeId: result.youtube_id,
  };
}

/** The usable results of a reply: objects with a text YouTube id. */
export function searchResultsOf(reply: unknown): MusicSearchResult[] {
  if (!Array.isArray(reply)) return [];
  return reply
    .filter((item): item is Record<string, unknown> => item !== null && typeof item === "object")
    .filter((item) => typeof item.youtube_id === "string" && item.youtube_id !== "")
    .map((item) => ({
      youtube_id: item.youtube_id as string,
      title: typeof item.title === "string" ? item.title : "",
      artist: typeof item.artist === "string" ? item.artist : "",
      duration_sec: typeof item.duration_sec === "number" ? item.duration_sec : 0,
      thumbnail: typeof item.thumbnail === "string" ? item.thumbnail : "",
    }));
}
