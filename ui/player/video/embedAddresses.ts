// Addresses and frame permissions of the video sites' embedded players. Ids come from tracks
// (catalogue files, service answers, pasted links), so they are encoded into the path.

export const YOUTUBE_EMBED_ORIGIN = "https://www.youtube-nocookie.com";
export const FACEBOOK_EMBED_ORIGIN = "https://www.facebook.com";
export const TIKTOK_EMBED_ORIGIN = "https://www.tiktok.com";

/** The local UI server of the desktop host. */
export const DESKTOP_UI_ORIGIN = "http://localhost:3001";

export const YOUTUBE_FRAME_ALLOW = "autoplay; encrypted-media; gyroscope; picture-in-picture; fullscreen";
export const FACEBOOK_FRAME_ALLOW = "autoplay; clipboard-write; encrypted-media; picture-in-picture; web-share";
export const TIKTOK_FRAME_ALLOW = "autoplay; encrypted-media; fullscreen; picture-in-picture";
export const SHORTS_FRAME_ALLOW = "autoplay; fullscreen; encrypted-media; picture-in-picture";

const idPart = (id: string) => encodeURIComponent(id);

export function youtubeEmbedUrl(videoId: string, pageOrigin: string): string {
  return (
    `${YOUTUBE_EMBED_ORIGIN}/embed/${idPart(videoId)}` +
    `?autoplay=1&playsinline=1&rel=0&modestbranding=1&enablejsapi=1&origin=${encodeURIComponent(pageOrigin)}`
  );
}

/** The shorts feed's player: muted start and the site's own controls. */
export function shortsEmbedUrl(videoId: string, pageOrigin: string): string {
  return (
    `${YOUTUBE_EMBED_ORIGIN}/embed/${idPart(videoId)}` +
    `?autoplay=1&mute=1&controls=1&playsinline=1&rel=0&modestbranding=1&enablejsapi=1` +
    `&origin=${encodeURIComponent(pageOrigin)}`
  );
}

/** The video's own page on Facebook: a reel or a regular video. */
export function facebookVideoAddress(videoId: string, isReel: boolean): string {
  return isReel
    ? `${FACEBOOK_EMBED_ORIGIN}/reel/${idPart(videoId)}`
    : `${FACEBOOK_EMBED_ORIGIN}/watch?v=${idPart(videoId)}`;
}

export function facebookPluginUrl(videoId: string, isReel: boolean, muted: boolean): string {
  const href = encodeURIComponent(facebookVideoAddress(videoId, isReel));
  return (
    `${FACEBOOK_EMBED_ORIGIN}/plugins/video.php?href=${href}` +
    `&show_text=false&autoplay=1&muted=${muted ? "1" : "0"}&loop=0`
  );
}

export function tiktokEmbedUrl(videoId: string): string {
  return `${TIKTOK_EMBED_ORIGIN}/embed/v2/${idPart(videoId)}?autoplay=1&loop=0&refer=embed`;
}

export interface PageLocation {
  protocol: string;
  origin: string;
}

/**
 * The origin YouTube is told the page has: the page's own over http(s); inside the desktop host
 * (any other scheme) its local UI server; else the product website.
 */
export function pageOrigin(location: PageLocation, insideDesktopHost: boolean, websiteOrigin: string): string {
  if (location.protocol === "http:" || location.protocol === "https:") return location.origin;
  return insideDesktopHost ? DESKTOP_UI_ORIGIN : websiteOrigin;
}
