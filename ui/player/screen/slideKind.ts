// What a slide's card shows in its media area, from the track's video ids and source.
import type { Track } from "../../shared/track";

export type SlideKind = "youtube" | "facebook" | "tiktok" | "localVideo" | "audio";

type KindFields = Pick<Track, "audioUrl" | "youtubeId" | "facebookId" | "tiktokId" | "isVideo">;

const startsWithAny = (text: string, prefixes: string[]) => prefixes.some((p) => text.startsWith(p));

export function slideKind(track: KindFields): SlideKind {
  const url = track.audioUrl ?? "";
  if (track.youtubeId || url.startsWith("yt:")) return "youtube";
  if (track.facebookId || startsWithAny(url, ["fb:", "fbreel:"])) return "facebook";
  if (track.tiktokId || url.startsWith("tt:")) return "tiktok";
  if (track.isVideo && startsWithAny(url, ["asset:", "https://asset."])) return "localVideo";
  return "audio";
}

/** Embedded video-site players take the whole card: no controls of our own. */
export function isVideoSite(kind: SlideKind): boolean {
  return kind === "youtube" || kind === "facebook" || kind === "tiktok";
}

/** Slides whose active card turns black under a floating player. */
export function hasBlackBackdrop(kind: SlideKind): boolean {
  return kind === "youtube" || kind === "facebook" || kind === "localVideo";
}

/** A disk symbol marks files from the user's own disk. */
export function isLocalFile(track: Pick<Track, "source" | "audioUrl">): boolean {
  return track.source === "local" || (track.audioUrl ?? "").startsWith("asset:");
}
