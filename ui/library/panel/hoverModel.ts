// The hover card beside the panel: shown while the pointer is on a channel or playlist row,
// removed 80 ms after it leaves unless it enters another row first.
import { createStore, type Store } from "../../shared/store";

export const HOVER_LEAVE_MS = 80;
/** The card stands this far right of the panel's edge and this far above the row's centre. */
export const HOVER_GAP = 10;
export const HOVER_RISE = 36;

export interface HoverCardInfo {
  name: string;
  second: string;
  accent: string;
  /** The extra line: likes of a community channel, track count of a playlist. */
  extra: string;
  /** The row's vertical centre in the window. */
  rowCentre: number;
}

export function createHoverModel() {
  const store: Store<{ card: HoverCardInfo | null }> = createStore<{ card: HoverCardInfo | null }>({ card: null });
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    store,
    enter(card: HoverCardInfo) {
      clearTimeout(timer);
      store.set({ card });
    },
    leave() {
      clearTimeout(timer);
      timer = setTimeout(() => store.set({ card: null }), HOVER_LEAVE_MS);
    },
    dispose: () => clearTimeout(timer),
  };
}

export type HoverModel = ReturnType<typeof createHoverModel>;
