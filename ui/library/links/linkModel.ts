// The import tab's link: one text shared by the YouTube and Facebook cards, and its error line.
import { createStore, type Store } from "../../shared/store";
import type { Bilingual } from "../../shared/bilingual";
import type { Track } from "../../shared/track";
import { parseMediaLink } from "./linkParsing";

export const INVALID_LINK: Bilingual = {
  vi: "URL không hợp lệ. Chỉ hỗ trợ YouTube và Facebook Reel.",
  en: "Invalid URL. Only YouTube and Facebook Reel links are supported.",
};

export interface LinkState {
  text: string;
  error: Bilingual | null;
}

export function createLinkModel() {
  const store: Store<LinkState> = createStore<LinkState>({ text: "", error: null });

  /** The link's Track (the field is cleared), or null: nothing for empty text, else the error. */
  function take(): Track | null {
    const text = store.get().text.trim();
    store.set({ error: null });
    if (text === "") return null;
    const track = parseMediaLink(text);
    if (!track) {
      store.set({ error: INVALID_LINK });
      return null;
    }
    store.set({ text: "" });
    return track;
  }

  return {
    store,
    take,
    /** Typing clears the error. */
    setText: (text: string) => store.set({ text, error: null }),
  };
}

export type LinkModel = ReturnType<typeof createLinkModel>;
