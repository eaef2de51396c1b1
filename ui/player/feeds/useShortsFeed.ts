// The shorts feed for the view's lifetime: created at mount with the first language's pages,
// read by the components through narrow slices.
import { useEffect, useState } from "react";
import { pageStorage } from "../../shared/storage";
import { useStoreSlice } from "../../shared/store";
import { createShortsFeed, type ShortsFeed, type ShortsState } from "./shortsFeed";
import { loadTrendingPage } from "./trendingSource";

export function useShortsFeed(): ShortsFeed {
  const [feed] = useState(() => createShortsFeed({ loadPage: loadTrendingPage, storage: pageStorage() }));
  useEffect(() => feed.chooseLanguage(feed.state.get().language), [feed]);
  return feed;
}

export function useShorts<S>(feed: ShortsFeed, selector: (state: ShortsState) => S): S {
  return useStoreSlice(feed.state, selector);
}
