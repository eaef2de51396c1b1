// The signed-in user's cloud playlists as the player sees them: loaded when a user appears and
// on every change event, with the one automatic start of the first playlist after sign-in.
import { deriveMediaIds } from "../../library/deriveMediaIds";
import type { Playlist } from "../../api/communityClient";
import { onPlaylistsUpdated } from "../../api/playlistEvents";
import type { Track } from "../../shared/track";
import type { PlayerStore } from "./store";

export interface PlaylistService {
  listPlaylists(): Promise<Playlist[]>;
  addTrackToPlaylist(playlistId: string, track: Track): Promise<void>;
  /** Fire and forget. */
  reportPlayed(trackId: string): void;
}

export interface PlaylistSyncOptions {
  store: PlayerStore;
  service: PlaylistService;
  events: EventTarget;
  onFirstPlaylist(playlist: Playlist): void;
}

const messageOf = (error: unknown, fallback: string) =>
  (error instanceof Error ? error.message : typeof error === "string" ? error : "") || fallback;

/** The fields a playlist keeps of a track. */
export function savedTrackFields(track: Track): Track {
  return {
    id: track.id,
    title: track.title ?? "",
    artist: track.artist ?? "",
    audioUrl: track.audioUrl ?? "",
    durationSec: track.durationSec ?? 0,
    source: track.source ?? "",
    thumbnailUrl: track.thumbnailUrl,
  };
}

export function createPlaylistSync(options: PlaylistSyncOptions) {
  const { store, service } = options;
  let userId: string | null = null;
  let generation = 0;
  let autoStarted = false;

  async function load() {
    if (userId === null) return;
    const mine = ++generation;
    store.set({ playlistsLoading: true, playlistError: "" });
    try {
      const listed = await service.listPlaylists();
      if (mine !== generation) return;
      const playlists = listed.map((playlist) => ({
        ...playlist,
        tracks: (playlist.tracks ?? []).map((track) => deriveMediaIds(track)),
      }));
      const savedIds = new Set(playlists.flatMap((playlist) => playlist.tracks.map((track) => track.id)));
      store.set({ playlists, savedIds, playlistsLoading: false });
      if (!autoStarted && playlists.length > 0) {
        autoStarted = true;
        options.onFirstPlaylist(playlists[0]);
      }
    } catch (error) {
      if (mine !== generation) return;
      store.set({
        playlists: [],
        savedIds: new Set(),
        playlistsLoading: false,
        playlistError: messageOf(error, "Failed to load playlists"),
      });
    }
  }

  const stopListening = onPlaylistsUpdated(() => void load(), options.events);

  return {
    setUser(next: string | null) {
      if (next === userId) return;
      userId = next;
      generation++;
      if (next === null) {
        autoStarted = false;
        store.set({ playlists: [], savedIds: new Set(), playlistsLoading: false, playlistError: "" });
        return;
      }
      void load();
    },

    async saveTrack(playlistId: string) {
      const { saveTargetId, slides } = store.get();
      const track = slides.find((slide) => slide.id === saveTargetId);
      if (!track) return;
      store.set({ playlistError: "" });
      try {
        await service.addTrackToPlaylist(playlistId, savedTrackFields(track));
        await load();
        store.set({ saveTargetId: null });
      } catch (error) {
        store.set({ playlistError: messageOf(error, "Failed to save track") });
      }
    },

    reload: load,
    dispose: stopListening,
  };
}
