// The search tab: the text, the results of the last search, its error and the selected row.
import { createStore, type Store } from "../../shared/store";
import type { Track } from "../../shared/track";
import type { LibraryServices } from "../panel/libraryServices";
import { messageOf } from "../panel/messages";
import { searchResultsOf, searchResultToTrack } from "./searchTrack";

export interface SearchState {
  text: string;
  results: Track[];
  searching: boolean;
  error: string;
  selectedId: string | null;
}

export function createSearchModel(services: LibraryServices) {
  const store: Store<SearchState> = createStore<SearchState>({
    text: "",
    results: [],
    searching: false,
    error: "",
    selectedId: null,
  });
  let generation = 0;

  async function search() {
    const query = store.get().text.trim();
    if (query === "") return;
    const mine = ++generation;
    store.set({ results: [], error: "", searching: true, selectedId: null });
    try {
      const results = searchResultsOf(await services.music.searchMusic(query)).map(searchResultToTrack);
      if (mine === generation) store.set({ results, searching: false });
    } catch (error) {
      if (mine === generation) store.set({ error: messageOf(error, "Search failed"), searching: false });
    }
  }

  return {
    store,
    search,
    setText: (text: string) => store.set({ text }),
    /** Selects a row; the selected row again deselects. */
    toggleSelected: (id: string) => store.set((s) => ({ selectedId: s.selectedId === id ? null : id })),
  };
}

export type SearchModel = ReturnType<typeof createSearchModel>;
