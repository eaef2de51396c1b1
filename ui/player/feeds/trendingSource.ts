// Trending pages for the shorts feed from the music service; a non-success status fails with
// "HTTP " and the status (the feed's own rule, stricter than the open client's).
import { createMusicClient, type TrendingItem } from "../../api/musicClient";
import { settings } from "../../shared/settings";
import { playableItems, SHORTS_PAGE_SIZE, type ShortsLanguage } from "./shortsPaging";

export type TrendingPageLoader = (language: ShortsLanguage, offset: number) => Promise<TrendingItem[]>;

export function checkedFetch(http: typeof fetch): typeof fetch {
  return async (input, init) => {
    const response = await http(input, init);
    if (!response.ok) throw new Error("HTTP " + response.status);
    return response;
  };
}

// Trending needs no sign-in.
const noTokens = { requireIdToken: () => Promise.reject(new Error("Not authenticated")) };

export function createTrendingLoader(base: string, http: typeof fetch = (input, init) => fetch(input, init)): TrendingPageLoader {
  const client = createMusicClient({ base, tokens: noTokens, fetch: checkedFetch(http) });
  return async (language, offset) => playableItems((await client.fetchTrendingMusic(language, SHORTS_PAGE_SIZE, offset)).items);
}

export const loadTrendingPage: TrendingPageLoader = (language, offset) =>
  (defaultLoader ??= createTrendingLoader(settings.musicApiBase))(language, offset);

let defaultLoader: TrendingPageLoader | null = null;
