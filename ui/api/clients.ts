// The service clients bound to the build settings and the page's sign-in session.
import { tokens } from "../auth/tokens";
import { settings } from "../shared/settings";
import { createCommunityClient } from "./communityClient";
import { createMusicClient } from "./musicClient";

export const musicService = createMusicClient({ base: settings.musicApiBase, tokens });

export const communityService = createCommunityClient({
  base: settings.communityApiBase,
  tokens,
  events: window,
});
