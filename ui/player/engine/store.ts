// One store outside React for the player's state. Components read slices of it with
// `usePlayerState(selector)`, so the time updates (several a second) re-render only what shows
// the time.
import type { Store } from "../../shared/store";
import type { PlayerState } from "./types";

export function initialPlayerState(overrides: Partial<PlayerState> = {}): PlayerState {
  return {
    slides: [],
    activeIndex: 0,
    selectedChannelSlug: "background-music",
    loading: true,
    playing: true,
    volume: 1,
    currentTime: 0,
    duration: 0,
    downloadProgress: null,
    needsTap: false,
    isShuffle: true,
    likedIds: new Set(),
    playlists: [],
    playlistsLoading: false,
    playlistError: "",
    savedIds: new Set(),
    playlistName: "",
    view: "library",
    sidebarCollapsed: false,
    panelOpen: false,
    videoElementMode: false,
    audioSrc: "",
    offline: false,
    activation: 0,
    saveTargetId: null,
    audioElement: null,
    feedBox: null,
    ...overrides,
  };
}

export type PlayerStore = Store<PlayerState>;
