// The one dialog the panel may have open, with what it was opened for.
import { createStore, type Store } from "../../shared/store";
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import type { CommunityChannel } from "../channels/channelTypes";

export type PanelDialog =
  | { kind: "none" }
  | { kind: "allChannels" }
  | { kind: "createChannel" }
  | { kind: "report"; channel: CommunityChannel }
  /** `youtubeId` is set for a search result, which then counts as added. */
  | { kind: "addToPlaylist"; track: Track; youtubeId: string | null }
  | { kind: "deletePlaylist"; playlist: Playlist }
  | { kind: "publish"; playlist: Playlist };

export interface DialogState {
  dialog: PanelDialog;
  /** YouTube ids of search results added to a playlist during the panel's life. */
  addedYoutubeIds: ReadonlySet<string>;
}

export function createDialogModel() {
  const store: Store<DialogState> = createStore<DialogState>({ dialog: { kind: "none" }, addedYoutubeIds: new Set() });
  return {
    store,
    open: (dialog: PanelDialog) => store.set({ dialog }),
    close: () => store.set({ dialog: { kind: "none" } }),
    /** Closes the dialog only while it is still the one open (a later one stays). */
    closeIf: (dialog: PanelDialog) => store.set((s) => (s.dialog === dialog ? { dialog: { kind: "none" } } : {})),
    markAdded: (youtubeId: string) => store.set((s) => ({ addedYoutubeIds: new Set(s.addedYoutubeIds).add(youtubeId) })),
  };
}

export type DialogModel = ReturnType<typeof createDialogModel>;
