// Publishing a playlist as a community channel: copied local files are uploaded one at a time
// (a failed upload keeps its local URL), the service's copy of the playlist takes the public
// URLs, then the channel is published.
import type { Playlist, PublishForm } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import type { LibraryServices } from "../panel/libraryServices";
import type { PublishFormValues } from "./publishOptions";
import { tracksOf } from "./playlistRules";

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

/** Uploads every copied local file in order; answers the tracks with the URLs that changed. */
export async function uploadCopiedFiles(
  tracks: readonly Track[],
  music: LibraryServices["music"],
): Promise<{ tracks: Track[]; changed: number[] }> {
  const result = [...tracks];
  const changed: number[] = [];
  for (const [index, track] of tracks.entries()) {
    if (!isCopiedLocalFile(track)) continue;
    try {
      const publicUrl = await music.uploadLocalTrack(track.audioUrl, uploadFileName(track), {
        title: track.title,
        artist: track.artist,
        durationSec: track.durationSec,
        coverUrl: track.thumbnailUrl,
        sourceTrackId: track.id,
      });
      result[index] = { ...track, audioUrl: publicUrl };
      changed.push(index);
    } catch {
      // Skipped: the track keeps its local URL and the next one is tried.
    }
  }
  return { tracks: result, changed };
}

/**
 * Stores the changed tracks in the service. Adding a track again replaces it and moves it to
 * the front, so the tracks up to the last changed one are added again from back to front:
 * their order stays and the tracks after them keep their places.
 */
export async function storeChangedTracks(
  playlistId: string,
  tracks: readonly Track[],
  changed: readonly number[],
  community: LibraryServices["community"],
): Promise<void> {
  if (changed.length === 0) return;
  for (let index = Math.max(...changed); index >= 0; index--) {
    await community.addTrackToPlaylist(playlistId, tracks[index], true);
  }
}

export function publishFormOf(values: PublishFormValues): PublishForm {
  return { ...values };
}

export async function publishPlaylist(
  playlist: Playlist,
  values: PublishFormValues,
  services: Pick<LibraryServices, "music" | "community">,
  onTracksUploaded: (tracks: Track[]) => void,
): Promise<{ uploaded: number }> {
  const uploaded = await uploadCopiedFiles(tracksOf(playlist), services.music);
  if (uploaded.changed.length > 0) onTracksUploaded(uploaded.tracks);
  await storeChangedTracks(playlist.id, uploaded.tracks, uploaded.changed, services.community);
  await services.community.publishChannel(playlist.id, publishFormOf(values));
  return { uploaded: uploaded.changed.length };
}
