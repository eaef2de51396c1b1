// The player's persisted settings: shuffle ("music_shuffle") and liked track ids ("music_liked").
import { readIdList, readText, writeJson, writeText, type KeyValueStore } from "../../shared/storage";

export const SHUFFLE_KEY = "music_shuffle";
export const LIKED_KEY = "music_liked";

/** Anything but "false" is on, absence included. */
export function readShuffle(storage: KeyValueStore): boolean {
  return readText(storage, SHUFFLE_KEY) !== "false";
}

export function writeShuffle(storage: KeyValueStore, on: boolean): void {
  writeText(storage, SHUFFLE_KEY, on ? "true" : "false");
}

export function readLikes(storage: KeyValueStore): Set<string> {
  return new Set(readIdList(storage, LIKED_KEY));
}

export function writeLikes(storage: KeyValueStore, liked: ReadonlySet<string>): void {
  writeJson(storage, LIKED_KEY, [...liked]);
}
