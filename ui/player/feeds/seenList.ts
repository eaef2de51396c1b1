// Lists of ids already shown, kept in local storage: the newest last, at most 2000.
import { readIdList, writeJson, type KeyValueStore } from "../../shared/storage";

export const SEEN_LIMIT = 2000;

/** The list with `id` added (once), keeping the last `limit` ids. */
export function withSeen(list: readonly string[], id: string, limit = SEEN_LIMIT): string[] {
  const next = list.includes(id) ? [...list] : [...list, id];
  return next.length > limit ? next.slice(next.length - limit) : next;
}

/** Reads the stored list, adds `id` and writes it back; answers the new list. */
export function markSeen(storage: KeyValueStore, key: string, id: string): string[] {
  const next = withSeen(readIdList(storage, key), id);
  writeJson(storage, key, next);
  return next;
}
