import type { Track } from "../shared/track";

type MediaIds = Pick<Track, "youtubeId" | "tiktokId" | "facebookId" | "facebookIsReel">;

/** Video ids from the `audioUrl` prefix; fields the track already has win. */
export function mediaIdsFromAudioUrl(audioUrl: string): MediaIds {
  if (audioUrl.startsWith("yt:")) return { youtubeId: audioUrl.slice(3) };
  if (audioUrl.startsWith("tt:")) return { tiktokId: audioUrl.slice(3) };
  if (audioUrl.startsWith("fbreel:")) return { facebookId: audioUrl.slice(7), facebookIsReel: true };
  if (audioUrl.startsWith("fb:")) return { facebookId: audioUrl.slice(3) };
  return {};
}

export function deriveMediaIds<T extends Track>(track: T): T {
  const derived = mediaIdsFromAudioUrl(track.audioUrl ?? "");
  const result: T = { ...track };
  for (const key of ["youtubeId", "tiktokId", "facebookId", "facebookIsReel"] as const) {
    if (result[key] === undefined && derived[key] !== undefined) (result as Track)[key] = derived[key] as never;
  }
  return result;
}
