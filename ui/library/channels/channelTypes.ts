// The three kinds of channel the library lists, and the key screens use for each.
import type { BuiltInCategory } from "../registries";

export type { BuiltInCategory };

/** A channel the user made in the panel; kept in local storage, holds no tracks. */
export interface UserChannel {
  id: string;
  name: string;
  label: string;
  accent: string;
  createdAt: number;
}

/** One entry of the community service's public channel list (other members carried along). */
export interface CommunityChannel {
  id: string;
  name: string;
  description?: string;
  accent?: string;
  totalLikes?: number;
  hasLiked?: boolean;
  [extra: string]: unknown;
}

export type ChannelKind = "builtIn" | "user" | "community";

/** What a row, the hover card and the "Now Playing" card show of any channel. */
export interface ChannelSummary {
  key: string;
  kind: ChannelKind;
  name: string;
  accent: string;
}
