// Hands the engine's store and actions to the screen's components.
import { createContext, useContext } from "react";
import { useStoreSlice } from "../../shared/store";
import type { PlayerStore } from "./store";
import type { PlayerActions, PlayerState, PlayerVideoHooks } from "./types";

export interface PlayerHandle {
  store: PlayerStore;
  actions: PlayerActions;
  videoHooks: PlayerVideoHooks;
}

export const PlayerContext = createContext<PlayerHandle | null>(null);

function usePlayerHandle(): PlayerHandle {
  const handle = useContext(PlayerContext);
  if (!handle) throw new Error("usePlayer must be used within the player engine");
  return handle;
}

export function usePlayerActions(): PlayerActions {
  return usePlayerHandle().actions;
}

/** Reads one slice of the player state; re-renders only when that slice changes. */
export function usePlayerState<S>(selector: (state: PlayerState) => S): S {
  return useStoreSlice(usePlayerHandle().store, selector);
}

export function usePlayerVideoHooks(): PlayerVideoHooks {
  return usePlayerHandle().videoHooks;
}
