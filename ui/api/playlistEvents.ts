// The page-wide change event raised after every successful change of the user's playlists.

export const PLAYLISTS_UPDATED = "music-playlists-updated";

export function raisePlaylistsUpdated(target: EventTarget): void {
  target.dispatchEvent(new Event(PLAYLISTS_UPDATED));
}

/** Calls `handler` on every change event; returns the function that stops listening. */
export function onPlaylistsUpdated(handler: () => void, target: EventTarget = window): () => void {
  target.addEventListener(PLAYLISTS_UPDATED, handler);
  return () => target.removeEventListener(PLAYLISTS_UPDATED, handler);
}
