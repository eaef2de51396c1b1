// The shorts feed's state: trending items of one language page by page, the active item, the
// per-language seen lists and the saved ids. One page loads at a time; an answer for a language
// that is no longer chosen is dropped.
import type { TrendingItem } from "../../api/musicClient";
import { createStore, type Store } from "../../shared/store";
import { readIdList, removeKey, writeJson, type KeyValueStore } from "../../shared/storage";
import { withSeen } from "./seenList";
import { freshItems, SHORTS_PAGE_SIZE, SHORTS_SAVED_KEY, shortsSeenKey, wantsNextPage, type ShortsLanguage } from "./shortsPaging";
import type { TrendingPageLoader } from "./trendingSource";

export interface ShortsState {
  language: ShortsLanguage;
  items: TrendingItem[];
  /** The first page is loading. */
  loading: boolean;
  loadingMore: boolean;
  activeIndex: number;
  savedIds: ReadonlySet<string>;
}

export interface ShortsFeedDeps {
  loadPage: TrendingPageLoader;
  storage: KeyValueStore;
  error?: (...args: unknown[]) => void;
}

export interface ShortsFeed {
  state: Store<ShortsState>;
  chooseLanguage(language: ShortsLanguage): void;
  setActive(index: number): void;
  toggleSaved(id: string): void;
}

export function createShortsFeed(deps: ShortsFeedDeps): ShortsFeed {
  const { storage } = deps;
  const error = deps.error ?? ((...args: unknown[]) => console.error(...args));
  const state = createStore<ShortsState>({
    language: "vi",
    items: [],
    loading: true,
    loadingMore: false,
    activeIndex: 0,
    savedIds: new Set(readIdList(storage, SHORTS_SAVED_KEY)),
  });
  let seen: string[] = [];
  let offset = 0;
  let busy = false;
  let generation = 0;

  function markActiveSeen() {
    const { items, activeIndex, language } = state.get();
    const id = items[activeIndex]?.youtube_id;
    if (!id || seen.includes(id)) return;
    seen = withSeen(seen, id);
    writeJson(storage, shortsSeenKey(language), seen);
  }

  async function loadPage() {
    if (busy) return;
    busy = true;
    const mine = generation;
    const first = state.get().items.length === 0;
    state.set(first ? { loading: true } : { loadingMore: true });
    try {
      const page = await deps.loadPage(state.get().language, offset);
      if (mine !== generation) return;
      offset += SHORTS_PAGE_SIZE;
      const fresh = freshItems(page, new Set(seen));
      if (fresh.resetSeen) {
        seen = [];
        removeKey(storage, shortsSeenKey(state.get().language));
      }
      if (fresh.items.length > 0) {
        state.set((s) => ({ items: [...s.items, ...fresh.items] }));
        markActiveSeen();
        const { activeIndex, items } = state.get();
        if (wantsNextPage(activeIndex, items.length, false)) queueMicrotask(() => void loadPage());
      }
    } catch (failure) {
      if (mine === generation) error("[YoutubeShortsFeed] fetch error:", failure);
    } finally {
      if (mine === generation) {
        busy = false;
        state.set({ loading: false, loadingMore: false });
      }
    }
  }

  return {
    state,

    chooseLanguage(language) {
      generation += 1;
      busy = false;
      seen = readIdList(storage, shortsSeenKey(language));
      offset = 0;
      state.set({ language, items: [], loading: true, loadingMore: false, activeIndex: 0 });
      void loadPage();
    },

    setActive(index) {
      const { items, activeIndex, loading } = state.get();
      if (index === activeIndex || index < 0 || index >= items.length) return;
      state.set({ activeIndex: index });
      markActiveSeen();
      if (wantsNextPage(index, items.length, loading)) void loadPage();
    },

    toggleSaved(id) {
      const savedIds = new Set(state.get().savedIds);
      if (!savedIds.delete(id)) savedIds.add(id);
      writeJson(storage, SHORTS_SAVED_KEY, [...savedIds]);
      state.set({ savedIds });
    },
  };
}
