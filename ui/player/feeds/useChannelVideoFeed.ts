// One channel video feed per visit to the view: built at mount, closed when the view closes.
import { useEffect, useState } from "react";
import { readChannelVideoItems } from "../../library/channelVideos";
import { VIDEO_CHANNELS } from "../../library/registries";
import { pageStorage } from "../../shared/storage";
import { useStoreSlice } from "../../shared/store";
import { channelVideoElement } from "./channelVideoElement";
import { createChannelVideoFeed, type ChannelVideoFeed, type ChannelVideoState } from "./channelVideoFeed";

// The channel files come from the page's own origin.
const loadVideoItems = () => readChannelVideoItems(VIDEO_CHANNELS, (path) => fetch(path));

export function useChannelVideoFeed(): ChannelVideoFeed {
  const [feed] = useState(() =>
    createChannelVideoFeed({ loadItems: loadVideoItems, storage: pageStorage(), element: channelVideoElement() }),
  );
  useEffect(() => {
    void feed.build();
    return () => feed.close();
  }, [feed]);
  return feed;
}

export function useChannelVideo<S>(feed: ChannelVideoFeed, selector: (state: ChannelVideoState) => S): S {
  return useStoreSlice(feed.state, selector);
}
