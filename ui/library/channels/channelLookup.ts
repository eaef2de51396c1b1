// Finding a channel by its key among the three kinds, in the order built-in, user, community.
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

/** The public list as community channels: entries without a text id are left out. */
export function communityChannelsOf(list: readonly unknown[]): CommunityChannel[] {
  return list.filter((entry): entry is CommunityChannel => {
    if (entry === null || typeof entry !== "object") return false;
    const record = entry as Record<string, unknown>;
    return typeof record.id === "string" && record.id !== "" && typeof record.name === "string";
  });
}
