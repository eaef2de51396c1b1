// The catalogue loaders bound to the page: data files from the page's own origin, community
// channels from the community service.
import { communityService } from "../api/clients";
import { createCatalogueLoader } from "./catalogue";
import { readChannelVideoItems } from "./channelVideos";
import { VIDEO_CHANNELS } from "./registries";

const sameOrigin = (path: string) => fetch(path);

export const loadCatalogueTracks = createCatalogueLoader({
  fetch: sameOrigin,
  communityTracks: communityService.fetchChannelTracksReply,
});

export function loadChannelVideoItems() {
  return readChannelVideoItems(VIDEO_CHANNELS, sameOrigin);
}
