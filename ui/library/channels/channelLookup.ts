// Finding a channel by its key among the three kinds, in the order built-in, user, community.
import { countOf } from "../../api/replies";
import type { BuiltInCategory, ChannelSummary, CommunityChannel, UserChannel } from "./channelTypes";

export function findChannel(
  key: string | null | undefined,
  builtIns: readonly BuiltInCategory[],
  users: readonly UserChannel[],
  community: readonly CommunityChannel[],
): ChannelSummary | null {
  if (!key || key === "playlist") return null;
  const builtIn = builtIns.find((c) => c.slug === key);
  if (builtIn) return { key, kind: "builtIn", name: builtIn.name, accent: builtIn.accent };
  const user = users.find((c) => c.id === key);
  if (user) return { key, kind: "user", name: user.name, accent: user.accent };
  const shared = community.find((c) => c.id === key);
  if (shared) return { key, kind: "community", name: shared.name, accent: shared.accent || "#4f46e5" };
  return null;
}

/**
 * The public list as community channels: entries without a text id and name are left out, and
 * the members the panel shows take their kind: a description or accent that is not text is
 * empty, like counts are numbers or 0, "liked" is true or false.
 */
export function communityChannelsOf(list: unknown): CommunityChannel[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((entry): entry is Record<string, unknown> => entry !== null && typeof entry === "object")
    .filter((record) => typeof record.id === "string" && record.id !== "" && typeof record.name === "string")
    .map((record) => ({
      ...record,
      id: record.id as string,
      name: record.name as string,
      description: typeof record.description === "string" ? record.description : "",
      accent: typeof record.accent === "string" ? record.accent : "",
      totalLikes: countOf(record.totalLikes),
      hasLiked: record.hasLiked === true,
    }));
}
