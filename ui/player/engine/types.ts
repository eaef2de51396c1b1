// The shapes the playback engine shares with the player screen.
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";

/** One entry of the feed: a track plus the channel it came from ("playlist" for playlists). */
export interface Slide extends Track {
  channelSlug: string;
}

export interface FeedBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type View = "library" | "shorts" | "tiktok";

/** Everything the screen draws; fast-changing members (time, duration, progress) included. */
export interface PlayerState {
  slides: Slide[];
  activeIndex: number;
  /** A channel slug, or "playlist" while a playlist feeds the slides. */
  selectedChannelSlug: string;
  /** The first batch of the feed is being loaded. */
  loading: boolean;
  /** The user wants sound; pausing sets it false. */
  playing: boolean;
  /** 0..1, not persisted. */
  volume: number;
  currentTime: number;
  duration: number;
  /** 0..100 while the active track downloads, null otherwise. */
  downloadProgress: number | null;
  /** The platform refused to start sound without a gesture. */
  needsTap: boolean;
  isShuffle: boolean;
  likedIds: ReadonlySet<string>;
  playlists: Playlist[];
  playlistsLoading: boolean;
  playlistError: string;
  /** Every track id of every cloud playlist. */
  savedIds: ReadonlySet<string>;
  playlistName: string;
  view: View;
  sidebarCollapsed: boolean;
  panelOpen: boolean;
  /** The local video element plays the active slide. */
  videoElementMode: boolean;
  /** The source the audio element plays ("blob:…" or the host's "…/held/…" when from memory), "" when none. */
  audioSrc: string;
  /** The sources could not be reached: the page rests and retries later (the screen's notice). */
  offline: boolean;
  /** Counts activations: every advance or jump starts a fresh one, even to the same slide. */
  activation: number;
  /** Target track id of the save dialog, null when closed. */
  saveTargetId: string | null;
  /** Where the feed sits in the window (video layers cover it); null before it is measured. */
  feedBox: FeedBox | null;
  /** The engine's audio element (the visualizer listens to it). */
  audioElement: HTMLAudioElement | null;
}

/** What the screen (and the library panel) may ask of the engine. */
export interface PlayerActions {
  // Entry operations of the library panel.
  onPlayTracks(tracks: Track[], startIndex?: number, playlistId?: string, playlistName?: string): void;
  onSelectChannel(slug: string): void;
  onLoadChannelTracks(slug: string): Promise<Track[]>;
  onToggleShuffle(): void;
  onOpenShorts(): void;
  onOpenTikTok(): void;
  // Screen operations.
  togglePlaying(): void;
  setPlaying(playing: boolean): void;
  setVolume(volume: number): void;
  seek(seconds: number): void;
  jumpTo(index: number): void;
  advance(): void;
  toggleLike(trackId: string): void;
  /** Opens the save dialog for a track; the same id again closes it; null closes it. */
  openSaveDialog(trackId: string | null): void;
  saveToPlaylist(playlistId: string): Promise<void>;
  share(): void;
  /** The tap-to-unmute prompt: plays the active element inside the user's gesture. */
  tapToUnmute(): void;
  setPanelOpen(open: boolean): void;
  toggleSidebar(): void;
  setView(view: View): void;
  // Scroll tracking: the feed and its slide elements register themselves.
  attachFeed(element: HTMLElement | null): void;
  attachSlide(index: number, element: HTMLElement | null): void;
  /** Scrolls the feed by whole feed heights (video overlays turn the wheel into this). */
  scrollFeedBy(pages: number): void;
}

export const PLAYLIST_SLUG = "playlist";
export const DEFAULT_CHANNEL = "background-music";

/** What the embedded video players need from the engine beyond the screen's actions. */
export interface PlayerVideoHooks {
  /** The next audio start fades in (a video that ended by itself hands over to music). */
  requestFadeIn(): void;
  /** Registers how to stop every embedded video; returns the function that unregisters. */
  onStopAllVideos(stop: () => void): () => void;
  /** Registers the start of a Facebook slide with sound (a playlist starting on one). */
  onStartFacebookWithSound(start: (slide: Slide) => void): () => void;
}
