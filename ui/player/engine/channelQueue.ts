// The no-repeat queue of a channel: ids waiting to be shown ("mq_" + slug) and the last 1000
// ids shown ("mp_" + slug), both persisted, so a channel shows every track once before any
// repeats, across restarts too.
import type { Track } from "../../shared/track";
import { shuffled, type RandomSource } from "./shuffle";
import { readIdList, removeKey, writeJson, type KeyValueStore } from "../../shared/storage";
import type { Slide } from "./types";

export const FIRST_BATCH = 8;
export const LATER_BATCH = 5;
export const HISTORY_LIMIT = 1000;

export const queueKey = (slug: string) => `mq_${slug}`;
export const historyKey = (slug: string) => `mp_${slug}`;

/** Takes the next `count` tracks of a channel as Slides, refilling the queue when short. */
export function takeNextBatch(
  storage: KeyValueStore,
  slug: string,
  tracks: readonly Track[],
  count: number,
  random: RandomSource = Math.random,
): Slide[] {
  let queue = readIdList(storage, queueKey(slug));
  if (queue.length < count) {
    const shown = new Set(readIdList(storage, historyKey(slug)));
    let unseen = tracks.filter((track) => !shown.has(track.id));
    if (unseen.length === 0) {
      removeKey(storage, historyKey(slug));
      unseen = [...tracks];
    }
    queue = [...queue, ...shuffled(unseen.map((track) => track.id), random)];
    writeJson(storage, queueKey(slug), queue);
  }
  const taken = queue.slice(0, count);
  writeJson(storage, queueKey(slug), queue.slice(count));
  const history = [...readIdList(storage, historyKey(slug)), ...taken].slice(-HISTORY_LIMIT);
  writeJson(storage, historyKey(slug), history);

  // A later entry with the same id wins; ids no longer in the channel are dropped.
  const byId = new Map(tracks.map((track) => [track.id, track]));
  return taken.flatMap((id) => {
    const track = byId.get(id);
    return track ? [{ ...track, channelSlug: slug }] : [];
  });
}
