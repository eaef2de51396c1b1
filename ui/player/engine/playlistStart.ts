// Rules for handing a track list to the feed: the playing order and the slides made from it.
import { deriveMediaIds } from "../../library/deriveMediaIds";
import type { Track } from "../../shared/track";
import { shuffled, type RandomSource } from "./shuffle";
import { PLAYLIST_SLUG, type Slide } from "./types";

export const PLAYLIST_FIRST_SLIDES = 30;
export const PLAYLIST_GROWTH = 5;
export const LAST_CONTEXT_TRACKS = 50;

const VIDEO_EXTENSION = /\.(mp4|mov|webm|mkv|m4v)/;

/** The order a list plays in: rotated to start at `start`, then shuffled behind the first. */
export function playlistOrder(
  tracks: readonly Track[],
  start: number,
  shuffle: boolean,
  random: RandomSource = Math.random,
): Track[] {
  const rotated = start > 0 && start < tracks.length ? [...tracks.slice(start), ...tracks.slice(0, start)] : [...tracks];
  if (!shuffle || rotated.length < 2) return rotated;
  return [rotated[0], ...shuffled(rotated.slice(1), random)];
}

export function isLocalVideoFile(track: Track): boolean {
  return track.source === "local" && VIDEO_EXTENSION.test((track.audioUrl ?? "").toLowerCase());
}

export function toPlaylistSlide(track: Track): Slide {
  // Video ids come from the address prefix when a track lacks them ("fb:…" plays as Facebook).
  const slide: Slide = { ...deriveMediaIds(track), channelSlug: PLAYLIST_SLUG };
  if (track.facebookId && (track.audioUrl ?? "").startsWith("fbreel:")) slide.facebookIsReel = true;
  slide.isVideo = track.isVideo ?? isLocalVideoFile(track);
  return slide;
}

/** The next slides of a playing playlist once the feed nears its end. */
export function nextPlaylistSlides(full: readonly Track[], shownCount: number): Slide[] {
  return full.slice(shownCount, shownCount + PLAYLIST_GROWTH).map(toPlaylistSlide);
}
