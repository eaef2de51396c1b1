// The playlists tab's working copy of the user's playlists and every operation on it. Each
// operation clears the notice, sends its request and updates the working copy when the request
// returns; a failure shows its message in the notice and leaves the copy alone (a failed load
// empties it). The change event reloads the copy, and the last reload wins.
import { createStore, type Store } from "../../shared/store";
import type { Playlist } from "../../api/communityClient";
import { raisePlaylistsUpdated } from "../../api/playlistEvents";
import type { Track } from "../../shared/track";
import type { LibraryServices } from "../panel/libraryServices";
import { messageOf } from "../panel/messages";
import {
  loadedPlaylists,
  withTrackAdded,
  withTrackRemoved,
  withTrackRenamed,
} from "./playlistRules";
import type { PublishFormValues } from "./publishOptions";
import { publishPlaylist } from "./publishing";

export interface PlaylistsState {
  playlists: Playlist[];
  loading: boolean;
  notice: string;
  expandedId: string | null;
  /** Filter text per playlist id. */
  filters: Readonly<Record<string, string>>;
  /** Playlists published as channels during the panel's life. */
  published: ReadonlySet<string>;
  /** The playlist whose publish or unpublish runs. */
  busyId: string | null;
}

export interface CommunityListener {
  /** A publish went through: the public list as the service now gives it. */
  published(list: readonly unknown[], channelId: string): void;
  unpublished(channelId: string): void;
}

export function createPlaylistsModel(services: LibraryServices, community: CommunityListener) {
  const store: Store<PlaylistsState> = createStore<PlaylistsState>({
    playlists: [],
    loading: false,
    notice: "",
    expandedId: null,
    filters: {},
    published: new Set(),
    busyId: null,
  });
  const client = services.community;
  let generation = 0;

  const fail = (error: unknown, fallback: string) => store.set({ notice: messageOf(error, fallback) });
  const update = (change: (playlists: Playlist[]) => Playlist[]) => store.set((s) => ({ playlists: change(s.playlists) }));

  async function load() {
    const mine = ++generation;
    store.set({ notice: "", loading: true });
    try {
      const playlists = loadedPlaylists(await client.listPlaylists());
      if (mine === generation) store.set({ playlists, loading: false });
    } catch (error) {
      if (mine === generation) store.set({ playlists: [], loading: false, notice: messageOf(error, "Failed to load playlists") });
    }
  }

  /** Puts a playlist first in the working copy and expands it. */
  function putFirst(playlist: Playlist) {
    const shown = loadedPlaylists([playlist])[0];
    if (!shown) return;
    update((list) => [shown, ...list.filter((p) => p.id !== shown.id)]);
    store.set({ expandedId: shown.id });
  }

  /** Answers whether the playlist was made. */
  async function create(name: string): Promise<boolean> {
    const trimmed = name.trim();
    if (trimmed === "") return false;
    store.set({ notice: "" });
    try {
      putFirst(await client.createPlaylist(trimmed));
      return true;
    } catch (error) {
      fail(error, "Failed to create playlist");
      return false;
    }
  }

  async function removeTrack(playlistId: string, trackId: string) {
    store.set({ notice: "" });
    try {
      await client.removeTrackFromPlaylist(playlistId, trackId);
      update((list) => withTrackRemoved(list, playlistId, trackId));
    } catch (error) {
      fail(error, "Failed to remove track");
    }
  }

  /** A blank title keeps the old one and sends nothing. */
  async function renameTrack(playlistId: string, trackId: string, title: string) {
    const trimmed = title.trim();
    if (trimmed === "") return;
    store.set({ notice: "" });
    try {
      await client.renameTrackInPlaylist(playlistId, trackId, trimmed);
      update((list) => withTrackRenamed(list, playlistId, trackId, trimmed));
    } catch (error) {
      fail(error, "Failed to rename track");
    }
  }

  async function deletePlaylist(playlistId: string) {
    store.set({ notice: "" });
    try {
      await client.deletePlaylist(playlistId);
      update((list) => list.filter((p) => p.id !== playlistId));
      store.set((s) => (s.expandedId === playlistId ? { expandedId: null } : {}));
    } catch (error) {
      fail(error, "Failed to delete playlist");
    }
  }

  /** Answers whether the track was added (the dialog closes then). */
  async function addTrack(playlistId: string, track: Track): Promise<boolean> {
    store.set({ notice: "" });
    try {
      await client.addTrackToPlaylist(playlistId, track);
      update((list) => withTrackAdded(list, playlistId, track));
      return true;
    } catch (error) {
      fail(error, "Failed to add track");
      return false;
    }
  }

  function toggleExpanded(playlistId: string) {
    store.set((s) => ({ expandedId: s.expandedId === playlistId ? null : playlistId }));
  }

  function setFilter(playlistId: string, text: string) {
    store.set((s) => ({ filters: { ...s.filters, [playlistId]: text } }));
  }

  const clearBusy = (playlistId: string) => store.set((s) => (s.busyId === playlistId ? { busyId: null } : {}));

  async function publish(playlist: Playlist, values: PublishFormValues, userId: string) {
    store.set({ busyId: playlist.id, notice: "" });
    try {
      const { uploaded } = await publishPlaylist(playlist, values, services, (tracks) =>
        update((list) => list.map((p) => (p.id === playlist.id ? { ...p, tracks } : p))),
      );
      store.set((s) => ({ published: new Set(s.published).add(playlist.id) }));
      // The service's copy holds the public URLs now; every screen reloads its own.
      if (uploaded > 0) raisePlaylistsUpdated(services.events);
      community.published(await client.listPublicChannels(userId), playlist.id);
    } catch (error) {
      fail(error, "Failed to publish channel");
    } finally {
      clearBusy(playlist.id);
    }
  }

  async function unpublish(playlist: Playlist) {
    store.set({ busyId: playlist.id, notice: "" });
    try {
      await client.unpublishChannel(playlist.id);
      store.set((s) => {
        const published = new Set(s.published);
        published.delete(playlist.id);
        return { published };
      });
      community.unpublished(playlist.id);
    } catch (error) {
      fail(error, "Failed to unpublish");
    } finally {
      clearBusy(playlist.id);
    }
  }

  return {
    store,
    load,
    putFirst,
    create,
    removeTrack,
    renameTrack,
    deletePlaylist,
    addTrack,
    toggleExpanded,
    expand: (playlistId: string) => store.set({ expandedId: playlistId }),
    setFilter,
    setNotice: (notice: string) => store.set({ notice }),
    publish,
    unpublish,
  };
}

export type PlaylistsModel = ReturnType<typeof createPlaylistsModel>;
