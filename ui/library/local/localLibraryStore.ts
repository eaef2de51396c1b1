// The local library store: local playlists under "kavun_local_library" in local storage, read
// with the `isVideo` marks filled in, and folded into one playlist when the panel starts.
import type { KeyValueStore } from "../../shared/storage";
import { endsWithVideoExtension, type LocalLibraryTrack } from "./localTracks";

export const LOCAL_LIBRARY_KEY = "kavun_local_library";
export const LOCAL_LIBRARY_ID = "local_library";

export interface LocalPlaylist {
  id: string;
  name: string;
  tracks: LocalLibraryTrack[];
  createdAt?: number;
}

type Entry = Record<string, unknown>;

function isEntry(value: unknown): value is Entry {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Sets `isVideo` where it is absent; answers whether it changed anything. */
function markVideos(tracks: Entry[]): boolean {
  let changed = false;
  for (const track of tracks) {
    if (track.isVideo !== undefined) continue;
    track.isVideo = endsWithVideoExtension(textOf(track.audioUrl) || textOf(track.filePath));
    changed = true;
  }
  return changed;
}

function parseStore(text: string | null): Entry[] {
  if (text === null) return [];
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value)) throw new Error("not a list");
  for (const playlist of value) {
    if (!isEntry(playlist) || !Array.isArray(playlist.tracks) || !playlist.tracks.every(isEntry)) {
      throw new Error("not a playlist");
    }
  }
  return value as Entry[];
}

/** The stored playlists; any failure, a failed write-back included, gives an empty list. */
export function getLocalPlaylists(storage: KeyValueStore): LocalPlaylist[] {
  try {
    const playlists = parseStore(storage.getItem(LOCAL_LIBRARY_KEY));
    const changed = playlists.map((p) => markVideos(p.tracks as Entry[])).some(Boolean);
    if (changed) storage.setItem(LOCAL_LIBRARY_KEY, JSON.stringify(playlists));
    return playlists as unknown as LocalPlaylist[];
  } catch {
    return [];
  }
}

/** Writes the list; a storage error reaches the caller. */
export function saveLocalPlaylists(storage: KeyValueStore, playlists: readonly LocalPlaylist[]): void {
  storage.setItem(LOCAL_LIBRARY_KEY, JSON.stringify(playlists));
}

export function deleteLocalPlaylist(storage: KeyValueStore, playlistId: string): void {
  saveLocalPlaylists(
    storage,
    getLocalPlaylists(storage).filter((playlist) => playlist.id !== playlistId),
  );
}

/** All stored tracks in one playlist, each id once at its first position. */
export function normalisedLibrary(playlists: readonly LocalPlaylist[], isVietnamese: boolean, now: number): LocalPlaylist {
  const seen = new Set<string>();
  const tracks = playlists
    .flatMap((playlist) => playlist.tracks)
    .filter((track) => {
      if (seen.has(track.id)) return false;
      seen.add(track.id);
      return true;
    });
  return { id: LOCAL_LIBRARY_ID, name: isVietnamese ? "Nhạc trên máy" : "Local Library", createdAt: now, tracks };
}

/** Folds the store into its single playlist; an empty store stays untouched. */
export function normaliseLocalLibrary(storage: KeyValueStore, isVietnamese: boolean, now: number): void {
  const playlists = getLocalPlaylists(storage);
  if (playlists.length === 0) return;
  saveLocalPlaylists(storage, [normalisedLibrary(playlists, isVietnamese, now)]);
}
