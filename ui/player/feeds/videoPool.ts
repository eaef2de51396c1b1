// The channel video feed's order: the unseen videos when there are at least 10 of them, else
// every video, shuffled.
import type { VideoItem } from "../../library/trackMapping";
import { shuffled, type RandomSource } from "../engine/shuffle";

export const MIN_UNSEEN = 10;
export const VIDEO_SEEN_KEY = "zemora-music-tiktok-video-seen";

export function videoPool<T extends Pick<VideoItem, "id">>(items: readonly T[], seen: ReadonlySet<string>): T[] {
  const unseen = items.filter((item) => !seen.has(item.id));
  return unseen.length >= MIN_UNSEEN ? unseen : [...items];
}

export function videoFeedOrder<T extends Pick<VideoItem, "id">>(items: readonly T[], seen: ReadonlySet<string>, random: RandomSource = Math.random): T[] {
  return shuffled(videoPool(items, seen), random);
}
