// Like states of channels: what a button shows, and the optimistic flip of a click.
import type { LikeState } from "../../api/communityClient";
import type { CommunityChannel } from "./channelTypes";

export type LikeMap = Readonly<Record<string, LikeState>>;

const NOBODY: LikeState = { totalLikes: 0, hasLiked: false };

/** The like map's entry; for a community channel the list's own values; else none. */
export function shownLikeState(key: string, likes: LikeMap, community?: CommunityChannel): LikeState {
  const known = likes[key];
  if (known) return known;
  if (community) return { totalLikes: Number(community.totalLikes) || 0, hasLiked: community.hasLiked === true };
  return NOBODY;
}

/** The state shown at once after a click, before the service answers. */
export function flippedLike(state: LikeState): LikeState {
  return state.hasLiked
    ? { totalLikes: Math.max(0, state.totalLikes - 1), hasLiked: false }
    : { totalLikes: state.totalLikes + 1, hasLiked: true };
}

/** A reply of the service as a like state; anything unusable gives null. */
export function likeStateOf(value: unknown): LikeState | null {
  if (value === null || typeof value !== "object") return null;
  const record = value as Record<string, unknown>;
  if (typeof record.totalLikes !== "number" || typeof record.hasLiked !== "boolean") return null;
  return { totalLikes: record.totalLikes, hasLiked: record.hasLiked };
}
