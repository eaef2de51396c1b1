// The panel frame's own state: the active tab, the width and the expanded channel.
import { createStore, type Store } from "../../shared/store";
import { DEFAULT_PANEL_WIDTH, type PanelTab } from "./panelRules";

export interface FrameState {
  tab: PanelTab;
  width: number;
  /** The one expanded channel row. */
  expandedChannel: string | null;
}

export function createFrameModel(firstTab: PanelTab) {
  const store: Store<FrameState> = createStore<FrameState>({ tab: firstTab, width: DEFAULT_PANEL_WIDTH, expandedChannel: null });
  return {
    store,
    setTab: (tab: PanelTab) => store.set({ tab }),
    setWidth: (width: number) => store.set({ width }),
    toggleChannel: (key: string) => store.set((s) => ({ expandedChannel: s.expandedChannel === key ? null : key })),
  };
}

export type FrameModel = ReturnType<typeof createFrameModel>;
