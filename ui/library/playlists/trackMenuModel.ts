// The track context menu of the playlists tab and the title being edited through it.
import { createStore, type Store } from "../../shared/store";
import type { Track } from "../../shared/track";

export interface TrackMenu {
  left: number;
  top: number;
  playlistId: string;
  track: Track;
}

export interface TrackMenuState {
  menu: TrackMenu | null;
  /** The row whose title is an edit field. */
  editing: { playlistId: string; trackId: string } | null;
}

export function createTrackMenuModel() {
  const store: Store<TrackMenuState> = createStore<TrackMenuState>({ menu: null, editing: null });
  return {
    store,
    open: (menu: TrackMenu) => store.set({ menu }),
    close: () => store.set({ menu: null }),
    startEditing: (playlistId: string, trackId: string) => store.set({ menu: null, editing: { playlistId, trackId } }),
    stopEditing: () => store.set({ editing: null }),
  };
}

export type TrackMenuModel = ReturnType<typeof createTrackMenuModel>;
