// Importing files of the disk into a playlist: the files chosen in the host's dialog are staged,
// then Save creates the target playlist when asked to, has the host copy the files into the
// playlist's folder, and adds a Track per copy silently, with progress, reloading the list once
// at the end.
//
// A Save that fails half-way keeps what it achieved for the next Save of the same staging: the
// playlist it created, the copies the host made and the Tracks already added (and the id of a
// Track whose adding failed, since the service may have stored it anyway: adding the same id
// again only moves it to the front). So a second Save neither copies nor adds anything twice.
// The copies stay in use when the target changes (the chosen playlist was deleted, or the user
// picked another): the tracks of the next Save point at them, so no copy is left that no
// playlist references and no file is copied twice.
//
// One import runs at a time: while a Save runs, choosing files again does nothing. A target
// playlist that leaves the working copy (deleted here or on another screen) gives way to
// "+ New playlist".
import { createStore, type Store } from "../../shared/store";
import type { Track } from "../../shared/track";
import type { LibraryServices } from "../panel/libraryServices";
import { messageOf } from "../panel/messages";
import type { PlaylistsModel } from "../playlists/playlistsModel";
import { chosenPaths } from "./hostFiles";
import { AUDIO_VIDEO_FILTER, IMPORT_EXTENSIONS, importedFileTrack } from "./localTracks";

/** The staging's target choice that asks for a new playlist. */
export const NEW_PLAYLIST = "";

export interface ImportState {
  staged: string[];
  /** NEW_PLAYLIST, or the id of a playlist of the working copy. */
  target: string;
  newName: string;
  saving: boolean;
  /** 0…100 while saving. */
  progress: number;
}

interface Achieved {
  createdPlaylistId: string | null;
  targetId: string | null;
  copies: Map<string, string>;
  tracks: Map<string, Track>;
  added: Set<string>;
}

const nothingAchieved = (): Achieved => ({
  createdPlaylistId: null,
  targetId: null,
  copies: new Map(),
  tracks: new Map(),
  added: new Set(),
});

/** The staged target while the working copy holds it, else "+ New playlist". */
export function availableTarget(target: string, playlistIds: readonly string[]): string {
  return target === NEW_PLAYLIST || playlistIds.includes(target) ? target : NEW_PLAYLIST;
}

/** "My Playlist " and today's date in the locale's short form. */
export function defaultImportName(now: number, locale?: string): string {
  return "My Playlist " + new Date(now).toLocaleDateString(locale);
}

export function createImportModel(services: LibraryServices, playlists: PlaylistsModel) {
  const store: Store<ImportState> = createStore<ImportState>({
    staged: [],
    target: NEW_PLAYLIST,
    newName: "",
    saving: false,
    progress: 0,
  });
  let achieved = nothingAchieved();
  const playlistIds = () => playlists.store.get().playlists.map((p) => p.id);
  playlists.store.subscribe(() => {
    const { target } = store.get();
    const available = availableTarget(target, playlistIds());
    if (available !== target) store.set({ target: available });
  });
  const making = {
    fileUrl: (path: string) => services.host.fileUrl(path),
    now: () => services.now(),
    random: () => services.random(),
  };

  /** Opens the file dialog; answers whether files were staged (the tab then switches). */
  async function choose(): Promise<boolean> {
    if (store.get().saving) return false;
    const paths = chosenPaths(
      await services.host.openDialog({
        multiple: true,
        filters: [{ name: AUDIO_VIDEO_FILTER, extensions: IMPORT_EXTENSIONS }],
      }),
    );
    // A Save that started while the dialog was open keeps its staging.
    if (paths.length === 0 || store.get().saving) return false;
    achieved = nothingAchieved();
    store.set({ staged: paths });
    return true;
  }

  function cancel() {
    achieved = nothingAchieved();
    store.set({ staged: [], target: NEW_PLAYLIST, newName: "" });
  }

  async function targetPlaylistId(): Promise<string> {
    const { newName } = store.get();
    const target = availableTarget(store.get().target, playlistIds());
    store.set({ target });
    if (target !== NEW_PLAYLIST) return target;
    const created = achieved.createdPlaylistId;
    if (created !== null && playlistIds().includes(created)) return created;
    const name = newName.trim() || defaultImportName(services.now());
    const playlist = await services.community.createPlaylist(name);
    achieved.createdPlaylistId = playlist.id;
    playlists.putFirst(playlist);
    return playlist.id;
  }

  async function copyMissing(targetId: string, staged: readonly string[]) {
    if (achieved.targetId !== targetId) {
      // Nothing is added to the new target yet; the copies and their tracks serve it too.
      achieved = { ...achieved, targetId, added: new Set() };
    }
    const missing = staged.filter((path) => !achieved.copies.has(path));
    if (missing.length === 0) return;
    const copies = await services.host.copyFilesToPlaylistDir(targetId, missing);
    copies.forEach((copy, index) => {
      if (index < missing.length) achieved.copies.set(missing[index], copy.destPath);
    });
  }

  async function addCopies(targetId: string, staged: readonly string[]) {
    const copied = staged.filter((path) => achieved.copies.has(path));
    for (const [index, path] of copied.entries()) {
      if (!achieved.added.has(path)) {
        const track = achieved.tracks.get(path) ?? importedFileTrack(achieved.copies.get(path)!, making);
        achieved.tracks.set(path, track);
        await services.community.addTrackToPlaylist(targetId, track, true);
        achieved.added.add(path);
      }
      store.set({ progress: Math.round(((index + 1) / copied.length) * 100) });
    }
  }

  async function save() {
    const { staged, saving } = store.get();
    if (staged.length === 0 || saving) return;
    store.set({ saving: true, progress: 0 });
    playlists.setNotice("");
    try {
      const targetId = await targetPlaylistId();
      await copyMissing(targetId, staged);
      await addCopies(targetId, staged);
      await playlists.load();
      cancel();
      playlists.expand(targetId);
    } catch (error) {
      playlists.setNotice(messageOf(error, "Upload failed"));
    } finally {
      store.set({ saving: false, progress: 0 });
    }
  }

  return {
    store,
    choose,
    cancel,
    save,
    setTarget: (target: string) => store.set({ target }),
    setNewName: (newName: string) => store.set({ newName }),
  };
}

export type ImportModel = ReturnType<typeof createImportModel>;
