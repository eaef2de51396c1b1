// Which path a track's sound takes, read from its `audioUrl` and video ids.
import type { Track } from "../../shared/track";

export type SourceKind =
  | "none" // nothing to play
  | "video-site" // YouTube, TikTok or Facebook, in an embedded player
  | "local-video" // a video file on disk, in the video element
  | "stored" // "local:" — a blob kept in the browser database
  | "asset" // a file on disk, read through the host
  | "web"; // an audio file on the network

const VIDEO_SITE_PREFIXES = ["yt:", "tt:", "fb:", "fbreel:"];

export function isHostFileUrl(url: string): boolean {
  return url.startsWith("asset:") || url.startsWith("https://asset.");
}

export function isVideoSiteUrl(url: string): boolean {
  return VIDEO_SITE_PREFIXES.some((prefix) => url.startsWith(prefix));
}

export function sourceKind(track: Track | undefined): SourceKind {
  const url = track?.audioUrl ?? "";
  if (!track) return "none";
  // A video item saved from the channel video feed has no address, only its video id.
  if (url === "") return track.youtubeId || track.tiktokId || track.facebookId ? "video-site" : "none";
  if (track.youtubeId || isVideoSiteUrl(url)) return "video-site";
  if ((track.tiktokId || track.facebookId) && !url.startsWith("http") && !url.startsWith("asset:")) return "video-site";
  if (track.isVideo && isHostFileUrl(url)) return "local-video";
  if (url.startsWith("local:")) return "stored";
  if (isHostFileUrl(url)) return "asset";
  return "web";
}

/** Web audio files are the ones worth downloading ahead of time. */
export function isCacheableWebUrl(url: string): boolean {
  return url !== "" && !url.startsWith("local:") && !isHostFileUrl(url) && !isVideoSiteUrl(url) && /^https?:/.test(url);
}
