// The library panel drawn alone, as the player screen draws it, with the services bound to a
// local kavun-services, a stand-in session and recorded entry operations.
import type { User } from "firebase/auth";
import { readFile } from "node:fs/promises";
import { LibraryPanel } from "../../library/panel/LibraryPanel";
import { LibraryServicesContext, type LibraryServices } from "../../library/panel/libraryServices";
import type { LibraryPanelProps } from "../../library/panel/panelProps";
import type { HostFiles } from "../../library/local/hostFiles";
import { createCommunityClient } from "../../api/communityClient";
import { createMusicClient } from "../../api/musicClient";
import type { Track } from "../../shared/track";
import { fakeSession, renderWithShell } from "./renderShell";
import { fakeTokens } from "./tokens";

export type EntryCall = { name: string; args: unknown[] };

/**
 * Fetch as the web view does it: "asset" URLs read the file from the disk (the host answers
 * them in the app; a missing file is 404), everything else goes out as usual.
 */
export const assetAwareFetch: typeof fetch = async (input, init) => {
  const url = String(input instanceof Request ? input.url : input);
  if (!url.startsWith("asset://localhost/")) return fetch(input, init);
  try {
    const bytes = await readFile(decodeURIComponent(url.slice("asset://localhost/".length)));
    return new Response(bytes, { status: 200 });
  } catch {
    return new Response("not found", { status: 404 });
  }
};

export function libraryServices(base: string, token: string | null, host: HostFiles, events: EventTarget = window): LibraryServices {
  const tokens = fakeTokens(token);
  return {
    community: createCommunityClient({ base, tokens, events }),
    music: createMusicClient({ base, tokens, fetch: assetAwareFetch }),
    host,
    storage: window.localStorage,
    events,
    now: Date.now,
    random: Math.random,
  };
}

/** A host without file operations (the tests that use them give their own). */
export const noHost: HostFiles = {
  openDialog: async () => null,
  copyFilesToPlaylistDir: async () => {
    throw "Command copy_files_to_playlist_dir not available";
  },
  readAudioFilesInDir: async () => [],
  fileUrl: (path) => "asset://localhost/" + encodeURIComponent(path),
};

export interface RenderedLibrary {
  calls: EntryCall[];
  callsOf(name: string): unknown[][];
}

export function renderLibrary(
  services: LibraryServices,
  options: { uid?: string | null; props?: Partial<LibraryPanelProps>; signIn?: () => Promise<void>; channelTracks?: Record<string, Track[]> } = {},
): RenderedLibrary {
  const calls: EntryCall[] = [];
  const record = (name: string) => (...args: unknown[]) => void calls.push({ name, args });
  const props: LibraryPanelProps = {
    isOpen: false,
    onClose: record("onClose"),
    channels: [{ slug: "background-music", name: "Background Music", label: "m/background-music", accent: "#4f46e5" }],
    selectedChannelSlug: "background-music",
    onSelectChannel: record("onSelectChannel"),
    onPlayTracks: record("onPlayTracks"),
    onLoadChannelTracks: async (key) => {
      calls.push({ name: "onLoadChannelTracks", args: [key] });
      return options.channelTracks?.[key] ?? [];
    },
    desktopPinned: true,
    desktopCollapsed: false,
    currentTrackId: null,
    isShuffle: true,
    onToggleShuffle: record("onToggleShuffle"),
    onOpenShorts: record("onOpenShorts"),
    onOpenTikTok: record("onOpenTikTok"),
    leftOffset: 0,
    topOffset: 72,
    ...options.props,
  };
  const uid = options.uid === undefined ? null : options.uid;
  const user = uid === null ? null : ({ uid, email: uid + "@kavun.test" } as unknown as User);
  renderWithShell(
    <LibraryServicesContext.Provider value={services}>
      <LibraryPanel {...props} />
    </LibraryServicesContext.Provider>,
    fakeSession({ user, signIn: options.signIn ?? (async () => {}) }),
  );
  return { calls, callsOf: (name) => calls.filter((c) => c.name === name).map((c) => c.args) };
}
