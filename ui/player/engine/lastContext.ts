// What was playing, persisted under "music_last_ctx" so the next start resumes it.
import type { Track } from "../../shared/track";
import { readJson, writeJson, type KeyValueStore } from "../../shared/storage";
import { DEFAULT_CHANNEL } from "./types";

export const LAST_CONTEXT_KEY = "music_last_ctx";

export type LastContext =
  | { type: "channel"; slug: string }
  | { type: "playlist"; id: string; name: string; tracks: Track[] };

function isTrack(value: unknown): value is Track {
  if (value === null || typeof value !== "object") return false;
  const record = value as Record<string, unknown>;
  return typeof record.id === "string" && typeof record.audioUrl === "string";
}

/** The stored context, or null when absent or unreadable. Unusable track entries are dropped. */
export function readLastContext(storage: KeyValueStore): LastContext | null {
  const value = readJson(storage, LAST_CONTEXT_KEY);
  if (value === null || typeof value !== "object") return null;
  const record = value as Record<string, unknown>;
  if (record.type === "channel" && typeof record.slug === "string" && record.slug !== "") {
    return { type: "channel", slug: record.slug };
  }
  if (record.type === "playlist" && Array.isArray(record.tracks)) {
    const tracks = record.tracks.filter(isTrack).map((track) => ({ ...track, title: String(track.title ?? "") }));
    return {
      type: "playlist",
      id: typeof record.id === "string" ? record.id : "custom",
      name: typeof record.name === "string" ? record.name : "Playlist",
      tracks,
    };
  }
  return null;
}

export function writeLastContext(storage: KeyValueStore, context: LastContext): void {
  writeJson(storage, LAST_CONTEXT_KEY, context);
}

export type StartPlan = { kind: "playlist"; tracks: Track[] } | { kind: "channel"; slug: string };

/** How the engine starts: a stored playlist with tracks, else the stored or default channel. */
export function startPlan(context: LastContext | null): StartPlan {
  if (context?.type === "playlist" && context.tracks.length > 0) return { kind: "playlist", tracks: context.tracks };
  if (context?.type === "channel") return { kind: "channel", slug: context.slug };
  return { kind: "channel", slug: DEFAULT_CHANNEL };
}
