// Pure rules of the playlists tab: derived ids on load, filtering, the working copy's local
// updates and where the context menu stands.
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import { deriveMediaIds } from "../deriveMediaIds";
import { withReadableMembers } from "../trackMapping";

export function tracksOf(playlist: Playlist): Track[] {
  return Array.isArray(playlist.tracks) ? playlist.tracks : [];
}

/** A loaded track: members of the wrong type read as empty, video ids filled where absent, `facebookIsReel` set anew from the prefix. */
export function loadedTrack(track: Track): Track {
  const derived = deriveMediaIds(withReadableMembers(track));
  delete derived.facebookIsReel;
  if ((derived.audioUrl ?? "").startsWith("fbreel:")) derived.facebookIsReel = true;
  return derived;
}

/** The list as the service gave it, usable entries only, each track with its derived ids. */
export function loadedPlaylists(list: unknown): Playlist[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((p): p is Playlist => p !== null && typeof p === "object" && typeof p.id === "string")
    .map((playlist) => ({
      ...playlist,
      name: typeof playlist.name === "string" ? playlist.name : "",
      tracks: tracksOf(playlist)
        .filter((t) => t !== null && typeof t === "object" && typeof t.id === "string")
        .map(loadedTrack),
    }));
}

export interface ShownTrack {
  track: Track;
  /** Position in the whole playlist. */
  index: number;
}

/** Tracks whose title or artist holds the filter text, ignoring case; all for an empty filter. */
export function filteredTracks(tracks: readonly Track[], filter: string): ShownTrack[] {
  const needle = filter.toLowerCase();
  return tracks
    .map((track, index) => ({ track, index }))
    .filter(
      ({ track }) =>
        needle === "" ||
        String(track.title ?? "").toLowerCase().includes(needle) ||
        String(track.artist ?? "").toLowerCase().includes(needle),
    );
}

export function holdsTrack(playlist: Playlist, trackId: string): boolean {
  return tracksOf(playlist).some((track) => track.id === trackId);
}

/** A copy of the track goes first unless the playlist already holds its id. */
export function withTrackAdded(playlists: readonly Playlist[], playlistId: string, track: Track): Playlist[] {
  return playlists.map((p) =>
    p.id === playlistId && !holdsTrack(p, track.id) ? { ...p, tracks: [{ ...track }, ...tracksOf(p)] } : p,
  );
}

export function withTrackRemoved(playlists: readonly Playlist[], playlistId: string, trackId: string): Playlist[] {
  return playlists.map((p) => (p.id === playlistId ? { ...p, tracks: tracksOf(p).filter((t) => t.id !== trackId) } : p));
}

export function withTrackRenamed(playlists: readonly Playlist[], playlistId: string, trackId: string, title: string): Playlist[] {
  return playlists.map((p) =>
    p.id === playlistId ? { ...p, tracks: tracksOf(p).map((t) => (t.id === trackId ? { ...t, title } : t)) } : p,
  );
}

/** The track takes a new address in place, only while it still holds `from` (nothing else moves). */
export function withTrackAddress(playlists: readonly Playlist[], playlistId: string, trackId: string, from: string, to: string): Playlist[] {
  return playlists.map((p) =>
    p.id === playlistId ? { ...p, tracks: tracksOf(p).map((t) => (t.id === trackId && t.audioUrl === from ? { ...t, audioUrl: to } : t)) } : p,
  );
}

/** Marks a track as a file of the disk: "local:" or "asset:" addresses, or source "local". */
export function isLocalFileTrack(track: Track): boolean {
  const url = track.audioUrl ?? "";
  return url.startsWith("local:") || url.startsWith("asset:") || track.source === "local";
}

export const MENU_WIDTH_ROOM = 200;
export const MENU_HEIGHT_ROOM = 100;

/** The context menu's corner, kept inside the window. */
export function menuPosition(x: number, y: number, windowWidth: number, windowHeight: number) {
  return { left: Math.min(x, windowWidth - MENU_WIDTH_ROOM), top: Math.min(y, windowHeight - MENU_HEIGHT_ROOM) };
}
