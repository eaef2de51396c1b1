// Small rules of the feed: wrapping, extension, fade-in steps, media session texts, share text.
import type { Bilingual } from "../../shared/bilingual";
import type { Track } from "../../shared/track";

/** The slide after `active`, wrapping to the first after the last. */
export function nextIndex(active: number, count: number): number {
  return active + 1 >= count ? 0 : active + 1;
}

/** The feed grows when the visible active slide is among the last three. */
export function nearFeedEnd(index: number, count: number): boolean {
  return index >= count - 3;
}

export const FADE_IN_MS = 3000;
export const FADE_IN_STEPS = 60;

/** The volumes of a linear fade from 0, one per 50 ms step, ending exactly at `target`. */
export function fadeInVolumes(target: number, steps = FADE_IN_STEPS): number[] {
  return Array.from({ length: steps }, (_, i) => (i === steps - 1 ? target : (target * (i + 1)) / steps));
}

export const UNTITLED: Bilingual = { vi: "Nhạc không tên", en: "Untitled" };
export const PRODUCT_NAME = "Kavun Music";

export interface SessionMetadata {
  title: string;
  artist: string;
  album: string;
  artwork: { src: string; sizes: string; type: string }[];
}

export function mediaSessionMetadata(track: Track, isVietnamese: boolean): SessionMetadata {
  return {
    title: track.title || (isVietnamese ? UNTITLED.vi : UNTITLED.en),
    artist: track.artist || PRODUCT_NAME,
    album: PRODUCT_NAME,
    artwork: track.thumbnailUrl ? [{ src: track.thumbnailUrl, sizes: "512x512", type: "image/jpeg" }] : [],
  };
}

export function shareText(track: Track | undefined): string {
  if (!track?.title) return PRODUCT_NAME;
  return track.artist ? `${track.title} — ${track.artist}` : track.title;
}
