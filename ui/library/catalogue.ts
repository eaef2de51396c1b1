// The catalogue loader: a channel key becomes a list of Tracks, from the collection files or,
// for a community channel, from the community service.
import type { ChannelTrackEntry } from "../api/communityClient";
import type { Track } from "../shared/track";
import { collectionEntryToTrack, communityEntryToTrack } from "./trackMapping";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isCommunityChannelKey(key: string): boolean {
  return UUID.test(key);
}

export interface CatalogueSources {
  /** Reads a same-origin data file ("/data/music/x.json"). */
  fetch(path: string): Promise<Response>;
  /** The community service's channel track list; a non-success status gives an empty list. */
  communityTracks(channelId: string): Promise<{ ok: boolean; tracks: ChannelTrackEntry[] }>;
}

/** A loader with its own page-lifetime cache; only successful loads are kept. */
export function createCatalogueLoader(sources: CatalogueSources) {
  const cache = new Map<string, Track[]>();

  async function load(key: string): Promise<Track[] | null> {
    if (isCommunityChannelKey(key)) {
      const reply = await sources.communityTracks(key);
      return reply.ok ? reply.tracks.map(communityEntryToTrack) : null;
    }
    const response = await sources.fetch(`/data/music/${key}.json`);
    if (!response.ok) return null;
    const file = (await response.json()) as { tracks?: Record<string, unknown>[] };
    return (file.tracks ?? []).map(collectionEntryToTrack);
  }

  return async function loadCatalogueTracks(key: string): Promise<Track[]> {
    const cached = cache.get(key);
    if (cached) return cached;
    try {
      const tracks = await load(key);
      if (tracks === null) return [];
      cache.set(key, tracks);
      return tracks;
    } catch {
      return [];
    }
  };
}
