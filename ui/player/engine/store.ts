// One store outside React for the player's state. Components read slices of it with
// `usePlayerState(selector)`, so the time updates (several a second) re-render only what shows
// the time.
import { useSyncExternalStore } from "react";
import type { PlayerState } from "./types";

export interface Store<T> {
  get(): T;
  set(patch: Partial<T> | ((state: T) => Partial<T>)): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      const changes = typeof patch === "function" ? patch(state) : patch;
      let changed = false;
      for (const key of Object.keys(changes) as (keyof T)[]) {
        if (!Object.is(state[key], changes[key])) changed = true;
      }
      if (!changed) return;
      state = { ...state, ...changes };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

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
    saveTargetId: null,
    audioElement: null,
    feedBox: null,
    ...overrides,
  };
}

export type PlayerStore = Store<PlayerState>;

/** A slice of the store; the selector must return a stable value for unchanged state. */
export function useStoreSlice<T extends object, S>(store: Store<T>, selector: (state: T) => S): S {
  return useSyncExternalStore(store.subscribe, () => selector(store.get()), () => selector(store.get()));
}
