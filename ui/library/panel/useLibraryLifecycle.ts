// The panel's side effects over its lifetime: loading at mount, normalising the local library,
// loading the playlists when shown and when the user changes, and reloading on the change event.
import { useEffect, useRef } from "react";
import { onPlaylistsUpdated } from "../../api/playlistEvents";
import { normaliseLocalLibrary } from "../local/localLibraryStore";
import type { LibraryModel } from "./libraryModel";
import type { LibraryServices } from "./libraryServices";

export function useLibraryLifecycle(
  model: LibraryModel,
  services: LibraryServices,
  visible: boolean,
  userId: string | null,
  isVietnamese: boolean,
) {
  // The user at mount decides the community list's like states; later sign-ins do not reload it.
  const userAtMount = useRef(userId);
  useEffect(() => {
    void model.channels.load(userAtMount.current);
    return () => model.hover.dispose();
  }, [model]);

  useEffect(() => {
    try {
      normaliseLocalLibrary(services.storage, isVietnamese, services.now());
    } catch {
      // A full or refused storage keeps the store as it was.
    }
  }, [services, isVietnamese]);

  useEffect(() => {
    if (visible && userId !== null) void model.playlists.load();
  }, [model, visible, userId]);

  useEffect(() => {
    if (userId === null) return;
    return onPlaylistsUpdated(() => void model.playlists.load(), services.events);
  }, [model, services, userId]);
}
