/** One playable item: in lists, in the feed and in playlists. */
export interface Track {
  id: string;
  title: string;
  artist?: string;
  audioUrl: string;
  durationSec?: number;
  source?: string;
  thumbnailUrl?: string;
  youtubeId?: string;
  tiktokId?: string;
  facebookId?: string;
  facebookIsReel?: boolean;
  isVideo?: boolean;
  filePath?: string;
  addedAt?: number;
  [extra: string]: unknown;
}
