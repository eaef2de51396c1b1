// Client of the community service: playlists, published channels, likes, reports and plays.
import type { Track } from "../shared/track";
import { componentEncode, formQuery } from "./encoding";
import { likeStatesOf, listOf, memberOf, playCountsOf, successJson } from "./replies";
import { createServiceRequests, pageFetch, type Method } from "./request";
import { raisePlaylistsUpdated } from "./playlistEvents";
import type { TokenSource } from "./tokenSource";

export interface Playlist {
  id: string;
  name: string;
  tracks?: Track[];
  [extra: string]: unknown;
}

export interface PublishForm {
  name?: string;
  accent?: string;
  description?: string;
  genre?: string;
  mood?: string;
  tags?: string[] | string;
}

export interface LikeState {
  totalLikes: number;
  hasLiked: boolean;
}

export interface ChannelTrackEntry {
  id?: string;
  track_id?: string;
  title?: string;
  artist?: string;
  audioUrl?: string;
  audio_url?: string;
  durationSec?: number;
  duration_sec?: number;
  source?: string;
  thumbnailUrl?: string;
  thumbnail_url?: string;
  youtubeId?: string;
  tiktokId?: string;
  facebookId?: string;
  [extra: string]: unknown;
}

export type ReportReason = "inappropriate" | "spam" | "copyright" | "offensive" | "other";

export const TRACK_PLAYS_MAX_IDS = 100;

export interface CommunityClientOptions {
  base: string;
  tokens: TokenSource;
  /** Where the change event is raised: the page's window. */
  events: EventTarget;
  fetch?: typeof fetch;
}

export function createCommunityClient(options: CommunityClientOptions) {
  const root = options.base + "/api/music";
  const requests = createServiceRequests(pageFetch(options), "error");
  const request = (method: Method, path: string, token: string | null, body?: unknown) =>
    requests.send(method, root + path, token, body);

  /** A signed change or read: failure text from the reply's `error`, else the fallback. */
  function signedCall(token: string, method: Method, path: string, fallback: string, body?: unknown) {
    return requests.call(method, root + path, token, fallback, body);
  }

  async function playlistCall(method: Method, path: string, fallback: string, body?: unknown): Promise<unknown> {
    const token = await options.tokens.requireIdToken();
    return signedCall(token, method, path, fallback, body);
  }

  async function channelCall(method: Method, path: string, fallback: string, body?: unknown): Promise<unknown> {
    const token = await options.tokens.optionalIdToken();
    if (token === null) throw new Error("Not authenticated");
    return signedCall(token, method, path, fallback, body);
  }

  const changed = () => raisePlaylistsUpdated(options.events);

  async function listPlaylists(): Promise<Playlist[]> {
    const reply = await playlistCall("GET", "/playlists", "Failed to load playlists");
    return listOf(memberOf(reply, "data")) as Playlist[];
  }

  async function createPlaylist(name: string): Promise<Playlist> {
    const reply = await playlistCall("POST", "/playlists", "Failed to create playlist", { name });
    const created = memberOf(reply, "data");
    // Without the new playlist there is nothing to show or add to: the create failed.
    if (typeof memberOf(created, "id") !== "string" || memberOf(created, "id") === "") throw new Error("Failed to create playlist");
    changed();
    return created as Playlist;
  }

  async function deletePlaylist(playlistId: string): Promise<void> {
    await playlistCall("DELETE", `/playlists/${playlistId}`, "Failed to delete playlist");
    changed();
  }

  async function addTrackToPlaylist(playlistId: string, track: Track, silent = false): Promise<void> {
    await playlistCall("POST", `/playlists/${playlistId}/tracks`, "Failed to add track to playlist", { track });
    if (!silent) changed();
  }

  async function removeTrackFromPlaylist(playlistId: string, trackId: string): Promise<void> {
    const path = `/playlists/${playlistId}/tracks/${componentEncode(trackId)}`;
    await playlistCall("DELETE", path, "Failed to remove track from playlist");
    changed();
  }

  async function renameTrackInPlaylist(playlistId: string, trackId: string, title: string): Promise<void> {
    const path = `/playlists/${playlistId}/tracks/${componentEncode(trackId)}`;
    await playlistCall("PATCH", path, "Failed to rename track", { title: title.trim() });
    changed();
  }

  async function publishChannel(playlistId: string, form?: PublishForm): Promise<void> {
    await channelCall("POST", `/publish/${playlistId}`, "Failed to publish channel", { action: "publish", ...form });
  }

  async function updateChannelMetadata(playlistId: string, form: PublishForm): Promise<void> {
    await channelCall("PATCH", `/publish/${playlistId}`, "Failed to update channel metadata", form);
  }

  async function unpublishChannel(playlistId: string): Promise<void> {
    await channelCall("POST", `/publish/${playlistId}`, "Failed to unpublish channel", { action: "unpublish" });
  }

  async function toggleChannelLike(channelId: string, currentlyLiked: boolean): Promise<LikeState> {
    const action = currentlyLiked ? "unlike" : "like";
    return (await channelCall("POST", "/channel-like", "Failed to toggle like", { channelId, action })) as LikeState;
  }

  async function reportChannel(channelId: string, channelName: string, reason: ReportReason, details: string) {
    const token = await options.tokens.currentUserIdToken();
    // Any answer counts as done; only a request that cannot complete fails.
    await request("POST", "/report-channel", token, { channelId, channelName, reason, details });
  }

  function reportTrackPlayed(trackId: string | undefined | null): void {
    if (!trackId) return;
    request("POST", "/track-played", null, { trackId }).catch(() => {});
  }

  async function fetchTrackPlays(trackIds: string[]): Promise<Record<string, number>> {
    if (trackIds.length === 0) return {};
    try {
      const ids = componentEncode(trackIds.slice(0, TRACK_PLAYS_MAX_IDS).join(","));
      const response = await request("GET", `/track-plays?ids=${ids}`, null);
      if (!response.ok) return {};
      return playCountsOf(memberOf(await response.json(), "data"));
    } catch {
      return {};
    }
  }

  async function listPublicChannels(userId?: string): Promise<unknown[]> {
    const query = userId ? "?" + formQuery([["userId", userId]]) : "";
    const response = await request("GET", `/public-channels${query}`, null);
    if (!response.ok) return [];
    return listOf(memberOf(await successJson(response), "data"));
  }

  async function fetchChannelStats(keys: string[], userId?: string): Promise<Record<string, LikeState>> {
    if (keys.length === 0) return {};
    const pairs: Array<[string, string]> = [["ids", keys.join(",")]];
    if (userId) pairs.push(["userId", userId]);
    const response = await request("GET", `/channel-stats?${formQuery(pairs)}`, null);
    if (!response.ok) return {};
    return likeStatesOf(memberOf(await successJson(response), "data"));
  }

  /** The channel's track list, telling a non-success status apart from an empty list. */
  async function fetchChannelTracksReply(channelId: string): Promise<{ ok: boolean; tracks: ChannelTrackEntry[] }> {
    const response = await request("GET", `/channel-tracks/${channelId}`, null);
    if (!response.ok) return { ok: false, tracks: [] };
    const tracks = listOf(memberOf(await successJson(response), "tracks")) as ChannelTrackEntry[];
    return { ok: true, tracks };
  }

  async function fetchChannelTracks(channelId: string): Promise<ChannelTrackEntry[]> {
    return (await fetchChannelTracksReply(channelId)).tracks;
  }

  return {
    listPlaylists,
    createPlaylist,
    deletePlaylist,
    addTrackToPlaylist,
    removeTrackFromPlaylist,
    renameTrackInPlaylist,
    publishChannel,
    updateChannelMetadata,
    unpublishChannel,
    toggleChannelLike,
    reportChannel,
    reportTrackPlayed,
    fetchTrackPlays,
    listPublicChannels,
    fetchChannelStats,
    fetchChannelTracks,
    fetchChannelTracksReply,
  };
}

export type CommunityClient = ReturnType<typeof createCommunityClient>;
