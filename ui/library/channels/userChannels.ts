// The user's own channels, newest first, under "music_user_channels" in local storage.
import { readJson, writeJson, type KeyValueStore } from "../../shared/storage";
import { DEFAULT_SWATCH, isColour } from "../panel/swatches";
import type { UserChannel } from "./channelTypes";

export const USER_CHANNELS_KEY = "music_user_channels";

function userChannelOf(value: unknown): UserChannel | null {
  if (value === null || typeof value !== "object") return null;
  const record = value as Record<string, unknown>;
  if (typeof record.id !== "string" || record.id === "" || typeof record.name !== "string") return null;
  return {
    id: record.id,
    name: record.name,
    label: typeof record.label === "string" ? record.label : "",
    accent: isColour(record.accent) ? record.accent : DEFAULT_SWATCH,
    createdAt: typeof record.createdAt === "number" ? record.createdAt : 0,
  };
}

/** The stored list; a missing or unreadable value is empty, unusable entries are left out. */
export function readUserChannels(storage: KeyValueStore): UserChannel[] {
  const value = readJson(storage, USER_CHANNELS_KEY);
  if (!Array.isArray(value)) return [];
  return value.map(userChannelOf).filter((channel): channel is UserChannel => channel !== null);
}

export function writeUserChannels(storage: KeyValueStore, channels: readonly UserChannel[]): void {
  writeJson(storage, USER_CHANNELS_KEY, channels);
}

/** The label of a channel created without one: the name in lower case, blanks runs as "-". */
export function labelFromName(name: string): string {
  return name.toLowerCase().replace(/\s+/g, "-");
}

/** A new channel from the form's fields, or null when the trimmed name is empty. */
export function makeUserChannel(name: string, label: string, accent: string, now: number): UserChannel | null {
  const trimmed = name.trim();
  if (trimmed === "") return null;
  const trimmedLabel = label.trim();
  return {
    id: "user_ch_" + now.toString(36),
    name: trimmed,
    label: trimmedLabel === "" ? labelFromName(trimmed) : trimmedLabel,
    accent,
    createdAt: now,
  };
}
