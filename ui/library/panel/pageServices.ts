// The library's services bound to the page: clients of the build's service addresses, the
// desktop host's bridge and the page's local storage. The sign-in session's token accessors are
// loaded on first use, so the panel can be drawn where no sign-in runs (component tests).
import { pageStorage } from "../../shared/storage";
import { createCommunityClient } from "../../api/communityClient";
import { createMusicClient } from "../../api/musicClient";
import type { TokenSource } from "../../api/tokenSource";
import { settings } from "../../shared/settings";
import { createHostFiles } from "../local/hostFiles";
import type { LibraryServices } from "./libraryServices";

const sessionTokens = () => import("../../auth/tokens").then((module) => module.tokens);

const tokens: TokenSource = {
  requireIdToken: async () => (await sessionTokens()).requireIdToken(),
  optionalIdToken: async () => (await sessionTokens()).optionalIdToken(),
  currentUserIdToken: async () => (await sessionTokens()).currentUserIdToken(),
};

let services: LibraryServices | null = null;

export function pageLibraryServices(): LibraryServices {
  services ??= {
    community: createCommunityClient({ base: settings.communityApiBase, tokens, events: window }),
    music: createMusicClient({ base: settings.musicApiBase, tokens }),
    host: createHostFiles(),
    storage: pageStorage(),
    events: window,
    now: Date.now,
    random: Math.random,
  };
  return services;
}
