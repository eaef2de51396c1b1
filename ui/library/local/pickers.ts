// The local library's pickers: files or a whole folder chosen through the host, as local
// library tracks. No screen opens them; they complete the store's interface.
import type { HostFiles } from "./hostFiles";
import { chosenPaths } from "./hostFiles";
import {
  AUDIO_VIDEO_FILTER,
  extensionOf,
  isVideoExtension,
  libraryFileName,
  libraryTrack,
  PICKER_EXTENSIONS,
  type LocalLibraryTrack,
  type TrackMaking,
} from "./localTracks";

export interface PickerContext extends Omit<TrackMaking, "fileUrl"> {
  host: HostFiles;
  /** Length of a file's URL in seconds, 0 when unknown. */
  probe(url: string): Promise<number>;
}

/** Tracks of all paths at once; probes of the audio files run in parallel. */
async function tracksOf(paths: readonly string[], context: PickerContext): Promise<LocalLibraryTrack[]> {
  const making: TrackMaking = { fileUrl: (path) => context.host.fileUrl(path), now: context.now, random: context.random };
  return Promise.all(
    paths.map(async (path) => {
      const video = isVideoExtension(extensionOf(libraryFileName(path)));
      const seconds = video ? 0 : await context.probe(context.host.fileUrl(path));
      return libraryTrack(path, seconds, making);
    }),
  );
}

export async function pickAudioFiles(context: PickerContext): Promise<LocalLibraryTrack[]> {
  const answer = await context.host.openDialog({
    multiple: true,
    filters: [{ name: AUDIO_VIDEO_FILTER, extensions: PICKER_EXTENSIONS }],
  });
  return tracksOf(chosenPaths(answer), context);
}

/** The last non-empty segment of a folder path split at "/" or "\", or "Local Folder". */
export function folderNameOf(path: string): string {
  const segments = path.split(/[/\\]/).filter((segment) => segment !== "");
  return segments.length === 0 ? "Local Folder" : segments[segments.length - 1];
}

export interface PickedFolder {
  folderName: string;
  tracks: LocalLibraryTrack[];
}

export async function pickAudioFolder(context: PickerContext): Promise<PickedFolder | null> {
  const answer = await context.host.openDialog({ directory: true, multiple: false });
  if (typeof answer !== "string" || answer === "") return null;
  const entries = await context.host.readAudioFilesInDir(answer);
  if (entries.length === 0) return null;
  return { folderName: folderNameOf(answer), tracks: await tracksOf(entries.map((entry) => entry.path), context) };
}
