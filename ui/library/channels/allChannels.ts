// The All Channels dialog's list: every kind of channel once, filtered by text, in pages of 20.
import type { BuiltInCategory, CommunityChannel, UserChannel } from "./channelTypes";

export const CHANNELS_PER_PAGE = 20;

export interface ChannelEntry {
  key: string;
  name: string;
  second: string;
  accent: string;
}

/** Built-in, then user, then community channels; a key seen before is dropped. */
export function allChannelEntries(
  builtIns: readonly BuiltInCategory[],
  users: readonly UserChannel[],
  community: readonly CommunityChannel[],
  communityFallback: string,
): ChannelEntry[] {
  const entries: ChannelEntry[] = [
    ...builtIns.map((c) => ({ key: c.slug, name: c.name, second: c.label, accent: c.accent })),
    ...users.map((c) => ({ key: c.id, name: c.name, second: c.label, accent: c.accent })),
    ...community.map((c) => ({
      key: c.id,
      name: c.name,
      second: c.description || communityFallback,
      accent: c.accent || "#4f46e5",
    })),
  ];
  const seen = new Set<string>();
  return entries.filter((entry) => {
    if (seen.has(entry.key)) return false;
    seen.add(entry.key);
    return true;
  });
}

export function filterChannelEntries(entries: readonly ChannelEntry[], text: string): ChannelEntry[] {
  if (text === "") return [...entries];
  const needle = text.toLowerCase();
  return entries.filter((e) => e.name.toLowerCase().includes(needle) || e.second.toLowerCase().includes(needle));
}

export interface ChannelPage {
  items: ChannelEntry[];
  /** The page shown, clamped to the pages there are. */
  page: number;
  pages: number;
}

export function channelPage(entries: readonly ChannelEntry[], chosenPage: number): ChannelPage {
  const pages = Math.ceil(entries.length / CHANNELS_PER_PAGE);
  const page = Math.max(0, Math.min(chosenPage, pages - 1));
  return { items: entries.slice(page * CHANNELS_PER_PAGE, (page + 1) * CHANNELS_PER_PAGE), page, pages };
}
