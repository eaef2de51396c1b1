// The catalogue channels the screens name, as compiled-in data.

export interface BuiltInCategory {
  slug: string;
  name: string;
  label: string;
  accent: string;
}

export const BUILT_IN_CATEGORIES: readonly BuiltInCategory[] = [
  { slug: "background-music", name: "Background Music", label: "m/background-music", accent: "#4f46e5" },
];

/** Marks a feed built from a playlist. */
export const PLAYLIST_PSEUDO_CHANNEL: BuiltInCategory = {
  slug: "playlist",
  name: "My Playlist",
  label: "pl/playlist",
  accent: "#4338ca",
};

export const DEFAULT_CHANNEL_SLUG = "background-music";

export interface VideoChannel {
  /** File name of "/data/channels/" + slug + ".json". */
  slug: string;
  /** Display name on the feed's badges, and artist of saved videos. */
  name: string;
}

/**
 * The short-video channels of the channel video feed, in feed order. The entries are build
 * configuration that ships with the channel files (scripts/catalogue/ writes both).
 */
export const VIDEO_CHANNELS: readonly VideoChannel[] = [
  { slug: "kavun-en-chill", name: "Kavun En Chill" },
  { slug: "kavun-city-pop", name: "Kavun City Pop" },
  { slug: "kavun-viet-melody", name: "Kavun Viet Melody" },
  { slug: "kavun-rap-lab", name: "Kavun Rap Lab" },
  { slug: "kavun-lofi-room", name: "Kavun Lofi Room" },
  { slug: "kavun-night-drive", name: "Kavun Night Drive" },
];

/** Built-in collections whose like counts the library asks for, in this order. */
export const STATS_SLUGS: readonly string[] = [
  "background-music",
  "nhacviet-tiktok",
  "rap-tiktok",
  "nhac-soi-dong",
  "nhac-en-chill",
];
