// The badge text and fallback accent of a slide's channel.
import { DEFAULT_CHANNEL, PLAYLIST_SLUG } from "../engine/types";

export interface ChannelMeta {
  name: string;
  label: string;
  accent: string;
}

const PLAYLIST_ACCENT = "#4338ca";

export function channelMeta(channelSlug: string, playlistName: string): ChannelMeta {
  if (channelSlug === DEFAULT_CHANNEL) {
    return { name: "Background Music", label: "m/background-music", accent: "#4f46e5" };
  }
  if (channelSlug === PLAYLIST_SLUG && playlistName) {
    return { name: playlistName, label: playlistName, accent: PLAYLIST_ACCENT };
  }
  return { name: "My Playlist", label: "pl/playlist", accent: PLAYLIST_ACCENT };
}

/** Playlist slides show the name (beside a music symbol), every other slide the label. */
export function badgeText(channelSlug: string, meta: ChannelMeta): string {
  return channelSlug === PLAYLIST_SLUG ? meta.name : meta.label;
}
