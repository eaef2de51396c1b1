// Everything the library panel reaches outside the page's own state: the two service clients,
// the host's file operations, local storage, the change event's target, clock and chance.
// The page binds them in pageServices.ts; tests bind them to local peers.
import { createContext, useContext } from "react";
import type { KeyValueStore } from "../../shared/storage";
import type { CommunityClient } from "../../api/communityClient";
import type { MusicClient } from "../../api/musicClient";
import type { HostFiles } from "../local/hostFiles";

export interface LibraryServices {
  community: CommunityClient;
  music: Pick<MusicClient, "searchMusic" | "uploadLocalTrack">;
  host: HostFiles;
  storage: KeyValueStore;
  /** Where the change event of the playlists is heard. */
  events: EventTarget;
  now(): number;
  random(): number;
}

export const LibraryServicesContext = createContext<LibraryServices | null>(null);

/** The provided services, or the page's own when nothing is provided. */
export function useProvidedServices(fallback: () => LibraryServices): LibraryServices {
  return useContext(LibraryServicesContext) ?? fallback();
}
