// The playlists tab's working copy of the user's playlists and every operation on it. Each
// operation clears the notice, sends its request and updates the working copy when the request
// returns; a failure shows its message in the notice and leaves the copy alone (a failed load
// empties it). The change event reloads the copy, and the last reload wins.
import { createStore, type Store } from "../../shared/store";
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import type { LibraryServices } from "../panel/libraryServices";
import { messageOf } from "../panel/messages";
import {
  loadedPlaylists,
  tracksOf,
  withTrackAdded,
  withTrackAddress,
  withTrackRemoved,
  withTrackRenamed,
} from "./playlistRules";
import type { PublishFormValues } from "./publishOptions";
import { publishPlaylist, type PublishWorkingCopy } from "./publishing";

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
  // Set by a publish that failed in any part: the service may hold addresses the working copy
  // does not know, so the next publish reloads the list first.
  let staleAfterFailedPublish = false;

  const fail = (error: unknown, fallback: string) => store.set({ notice: messageOf(error, fallback) });
  const update = (change: (playlists: Playlist[]) => Playlist[]) => store.set((s) => ({ playlists: change(s.playlists) }));

  /** Answers whether the list loaded. */
  async function load(): Promise<boolean> {
    const mine = ++generation;
    store.set({ notice: "", loading: true });
    try {
      const playlists = loadedPlaylists(await client.listPlaylists());
      if (mine === generation) store.set({ playlists, loading: false });
      return true;
    } catch (error) {
      if (mine === generation) store.set({ playlists: [], loading: false, notice: messageOf(error, "Failed to load playlists") });
      return false;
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
      // Its channel went with it.
      forgetPublished(playlistId);
      community.unpublished(playlistId);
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

  function forgetPublished(playlistId: string) {
    store.set((s) => {
      if (!s.published.has(playlistId)) return {};
      const published = new Set(s.published);
      published.delete(playlistId);
      return { published };
    });
  }

  const clearBusy = (playlistId: string) => store.set((s) => (s.busyId === playlistId ? { busyId: null } : {}));

  const workingCopy: PublishWorkingCopy = {
    tracks: (playlistId) => {
      const playlist = store.get().playlists.find((p) => p.id === playlistId);
      return playlist ? tracksOf(playlist) : [];
    },
    setAddress: (playlistId, trackId, from, to) => update((list) => withTrackAddress(list, playlistId, trackId, from, to)),
  };

  async function publish(playlist: Playlist, values: PublishFormValues, userId: string) {
    store.set({ busyId: playlist.id, notice: "" });
    try {
      // A failed reload shows its notice and publishes nothing.
      if (staleAfterFailedPublish && !(await load())) return;
      staleAfterFailedPublish = false;
      const { failed } = await publishPlaylist(playlist.id, values, services, workingCopy);
      if (failed > 0) staleAfterFailedPublish = true;
      store.set((s) => ({ published: new Set(s.published).add(playlist.id) }));
      community.published(await client.listPublicChannels(userId), playlist.id);
    } catch (error) {
      staleAfterFailedPublish = true;
      fail(error, "Failed to publish channel");
    } finally {
      clearBusy(playlist.id);
    }
  }

  async function unpublish(playlist: Playlist) {
    store.set({ busyId: playlist.id, notice: "" });
    try {
      await client.unpublishChannel(playlist.id);
      forgetPublished(playlist.id);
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
