// Publishing a playlist as a community channel: copied local files are uploaded one at a time
// (a failed upload keeps its local URL), each for its track, whose public address the service
// then stores; then the channel is published.
import type { PublishForm } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import type { LibraryServices } from "../panel/libraryServices";
import type { PublishFormValues } from "./publishOptions";

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * The file name an upload carries: the URL's last "/" segment, else the track id + ".mp3". The
 * host's file URLs encode the whole path into that segment, so it is decoded and only its own
 * last component is sent: the service learns the file's name, not the user's folders.
 */
export function uploadFileName(track: Track): string {
  const url = track.audioUrl ?? "";
  const name = decoded(url.slice(url.lastIndexOf("/") + 1)).split(/[/\\]/).pop() ?? "";
  return name === "" ? track.id + ".mp3" : name;
}

export function isCopiedLocalFile(track: Track): boolean {
  return (track.audioUrl ?? "").startsWith("asset://");
}

/** What publishing reads and changes of the working copy, as it is at each moment. */
export interface PublishWorkingCopy {
  /** The playlist's tracks now; empty once it is gone. */
  tracks(playlistId: string): readonly Track[];
  /** Gives the track the public address where it still holds `from`. */
  setAddress(playlistId: string, trackId: string, from: string, to: string): void;
}

/**
 * Uploads the playlist's copied local files one at a time. The service sets each public
 * address on the uploader's track itself, in place; here only the working copy follows, so
 * nothing is added again. A track removed or given another address while earlier uploads
 * ran is not uploaded. Answers how many uploads went through and how many failed.
 */
export async function uploadCopiedFiles(
  playlistId: string,
  copy: PublishWorkingCopy,
  music: LibraryServices["music"],
): Promise<{ uploaded: number; failed: number }> {
  let uploaded = 0;
  let failed = 0;
  for (const planned of copy.tracks(playlistId).filter(isCopiedLocalFile)) {
    const track = copy.tracks(playlistId).find((t) => t.id === planned.id);
    if (!track || track.audioUrl !== planned.audioUrl) continue;
    try {
      const publicUrl = await music.uploadLocalTrack(track.audioUrl, uploadFileName(track), {
        title: track.title,
        artist: track.artist,
        durationSec: track.durationSec,
        coverUrl: track.thumbnailUrl,
        sourceTrackId: track.id,
      });
      copy.setAddress(playlistId, track.id, track.audioUrl, publicUrl);
      uploaded++;
    } catch {
      // Skipped: the track keeps its local URL and the next one is tried.
      failed++;
    }
  }
  return { uploaded, failed };
}

export function publishFormOf(values: PublishFormValues): PublishForm {
  return { ...values };
}

/** Uploads the copied files, then publishes; answers the upload counts. */
export async function publishPlaylist(
  playlistId: string,
  values: PublishFormValues,
  services: Pick<LibraryServices, "music" | "community">,
  copy: PublishWorkingCopy,
): Promise<{ uploaded: number; failed: number }> {
  const uploads = await uploadCopiedFiles(playlistId, copy, services.music);
  await services.community.publishChannel(playlistId, publishFormOf(values));
  return uploads;
}
