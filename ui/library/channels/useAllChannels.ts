// The All Channels dialog's search text and page over the list of every channel.
import { useState } from "react";
import { allChannelEntries, channelPage, filterChannelEntries } from "./allChannels";
import type { BuiltInCategory, CommunityChannel, UserChannel } from "./channelTypes";

export function useAllChannels(
  builtIns: readonly BuiltInCategory[],
  users: readonly UserChannel[],
  community: readonly CommunityChannel[],
  communityFallback: string,
) {
  const [text, setText] = useState("");
  const [chosenPage, setChosenPage] = useState(0);
  const entries = filterChannelEntries(allChannelEntries(builtIns, users, community, communityFallback), text);
  const page = channelPage(entries, chosenPage);
  return {
    text,
    /** Typing returns to the first page. */
    search(next: string) {
      setText(next);
      setChosenPage(0);
    },
    count: entries.length,
    ...page,
    previous: () => setChosenPage(Math.max(0, page.page - 1)),
    next: () => setChosenPage(Math.min(page.pages - 1, page.page + 1)),
  };
}
