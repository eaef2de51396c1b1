// Paging rules of the shorts feed: pages of 30 from the music service's trending list, items
// already seen in this language left out, and a fresh start when a whole page was seen.
import type { TrendingItem } from "../../api/musicClient";

export const SHORTS_PAGE_SIZE = 30;
/** A further page is loaded once the active item is among the last three. */
export const SHORTS_LOOKAHEAD = 3;

export interface FreshPage {
  items: TrendingItem[];
  /** Every item of a non-empty page was seen: the language's seen list starts over. */
  resetSeen: boolean;
}

export function freshItems(page: readonly TrendingItem[], seen: ReadonlySet<string>): FreshPage {
  const fresh = page.filter((item) => !seen.has(item.youtube_id ?? ""));
  if (fresh.length === 0 && page.length > 0) return { items: [...page], resetSeen: true };
  return { items: fresh, resetSeen: false };
}

export function wantsNextPage(activeIndex: number, itemCount: number, loading: boolean): boolean {
  return !loading && itemCount > 0 && activeIndex >= itemCount - SHORTS_LOOKAHEAD;
}

/** Items the feed can show: a usable video id is required. */
export function playableItems(page: readonly unknown[]): TrendingItem[] {
  return page.filter(
    (item): item is TrendingItem =>
      item !== null && typeof item === "object" && typeof (item as TrendingItem).youtube_id === "string" && (item as TrendingItem).youtube_id !== "",
  );
}

export const shortsSeenKey = (language: ShortsLanguage) => "zemora-music-shorts-seen-" + language;
export const SHORTS_SAVED_KEY = "zemora-music-shorts-saved";

export type ShortsLanguage = "vi" | "en";
