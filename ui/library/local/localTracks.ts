// Tracks made from files on the user's disk: names, extensions, ids and the two track forms
// (a copy imported into a playlist, and an entry of the local library store).
import type { Track } from "../../shared/track";

/** The file dialog's filter for importing into a playlist. */
export const IMPORT_EXTENSIONS: readonly string[] = [
  "mp3", "flac", "m4a", "wav", "ogg", "aac", "opus", "wma", "mp4", "mov", "webm", "mkv", "m4v",
];

/** The local library's pickers also take AIFF files. */
export const PICKER_EXTENSIONS: readonly string[] = [
  "mp3", "flac", "m4a", "wav", "ogg", "aac", "opus", "wma", "aiff", "mp4", "mov", "webm", "mkv", "m4v",
];

export const VIDEO_EXTENSIONS: readonly string[] = ["mp4", "mov", "webm", "mkv", "m4v"];

export const AUDIO_VIDEO_FILTER = "Audio & Video";

/** The last segment of a path split at "/" or "\". */
export function fileNameOf(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1];
}

/** The text after the last ".", in lower case; "" without one. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export function withoutExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? name : name.slice(0, dot);
}

export function isVideoExtension(extension: string): boolean {
  return VIDEO_EXTENSIONS.includes(extension.toLowerCase());
}

/** True when the text ends, ignoring case, with "." and one of the video extensions. */
export function endsWithVideoExtension(text: string): boolean {
  return /\.(mp4|mov|webm|mkv|m4v)$/i.test(text);
}

/** A title from a file name: extension removed, "-" and "_" as spaces. */
export function titleFromFileName(name: string): string {
  return withoutExtension(name).replace(/[-_]/g, " ");
}

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/** "local_" + time in base 36 + "_" + five random base-36 characters. */
export function localTrackId(now: number, random: () => number): string {
  let suffix = "";
  for (let i = 0; i < 5; i++) suffix += BASE36[Math.floor(random() * 36) % 36];
  return `local_${now.toString(36)}_${suffix}`;
}

export interface TrackMaking {
  fileUrl(path: string): string;
  now(): number;
  random(): number;
}

/** The Track of a copy the host made in a playlist's folder. */
export function importedFileTrack(destPath: string, making: TrackMaking): Track {
  const name = fileNameOf(destPath);
  return {
    id: localTrackId(making.now(), making.random),
    title: titleFromFileName(name),
    artist: "",
    audioUrl: making.fileUrl(destPath),
    durationSec: 0,
    source: "local",
    isVideo: isVideoExtension(extensionOf(name)),
  };
}

/** An entry of the local library store: the file itself, not a copy. */
export interface LocalLibraryTrack {
  id: string;
  title: string;
  artist: string;
  filePath: string;
  audioUrl: string;
  durationSec: number;
  isVideo: boolean;
  addedAt: number;
}

/** The name the local library gives a path: its last "/" segment, or the whole path. */
export function libraryFileName(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? path : path.slice(slash + 1);
}

export function libraryTrack(path: string, durationSec: number, making: TrackMaking): LocalLibraryTrack {
  const name = libraryFileName(path);
  const isVideo = isVideoExtension(extensionOf(name));
  const now = making.now();
  return {
    id: localTrackId(now, making.random),
    title: titleFromFileName(name).trim(),
    artist: "",
    filePath: path,
    audioUrl: making.fileUrl(path),
    durationSec: isVideo ? 0 : durationSec,
    isVideo,
    addedAt: now,
  };
}
