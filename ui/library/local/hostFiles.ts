// The host's file operations the library uses: the file dialog, copying files into a
// playlist's folder, listing a folder, and file URLs. Answers are checked here, at the border.
import { convertFileSrc, invoke } from "../../shared/host/bridge";

export interface DialogFilter {
  name: string;
  extensions: readonly string[];
}

export interface DialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: readonly DialogFilter[];
}

export interface CopiedFile {
  srcPath: string;
  destPath: string;
}

export interface FolderEntry {
  name: string;
  path: string;
}

export interface HostFiles {
  /** The dialog's raw answer: null when cancelled, one path, or a list of paths. */
  openDialog(options: DialogOptions): Promise<unknown>;
  copyFilesToPlaylistDir(playlistId: string, filePaths: readonly string[]): Promise<CopiedFile[]>;
  readAudioFilesInDir(dirPath: string): Promise<FolderEntry[]>;
  /** The URL under which the web view loads a file of the disk. */
  fileUrl(path: string): string;
}

const INVALID_REPLY = "Invalid reply from host";

/** The chosen paths of a dialog answer: none, one, or a list (non-text entries dropped). */
export function chosenPaths(answer: unknown): string[] {
  if (typeof answer === "string") return answer === "" ? [] : [answer];
  if (!Array.isArray(answer)) return [];
  return answer.filter((path): path is string => typeof path === "string" && path !== "");
}

/** The copy answer; anything but a list of {srcPath, destPath} texts is a host failure. */
export function copiedFilesOf(answer: unknown): CopiedFile[] {
  if (!Array.isArray(answer)) throw INVALID_REPLY;
  return answer.map((item) => {
    if (item === null || typeof item !== "object") throw INVALID_REPLY;
    const { srcPath, destPath } = item as Record<string, unknown>;
    if (typeof destPath !== "string" || destPath === "") throw INVALID_REPLY;
    return { srcPath: typeof srcPath === "string" ? srcPath : "", destPath };
  });
}

/** The folder listing; entries without text name and path are left out. */
export function folderEntriesOf(answer: unknown): FolderEntry[] {
  if (!Array.isArray(answer)) throw INVALID_REPLY;
  return answer.filter(
    (item): item is FolderEntry =>
      item !== null && typeof item === "object" && typeof item.name === "string" && typeof item.path === "string",
  );
}

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export function createHostFiles(call: Invoke = invoke, toUrl: (path: string) => string = convertFileSrc): HostFiles {
  return {
    openDialog: (options) => call("dialog.open", { options }),
    copyFilesToPlaylistDir: async (playlistId, filePaths) =>
      copiedFilesOf(await call("copy_files_to_playlist_dir", { playlistId, filePaths: [...filePaths] })),
    readAudioFilesInDir: async (dirPath) => folderEntriesOf(await call("read_audio_files_in_dir", { dirPath })),
    fileUrl: (path) => toUrl(path),
  };
}
