// Turning a pasted YouTube or Facebook link into a Track; anything else is refused.
import type { Track } from "../../shared/track";

// The first watch/shorts/embed path on YouTube's main domain, or a short link, with an
// 11-character id; text around the link is allowed.
const YOUTUBE = /(?:youtube\.com\/(?:watch\?v=|shorts\/|embed\/)|youtu\.be\/)([A-Za-z0-9_-]{11})/;
const FACEBOOK = /facebook\.com\/(reel\/|watch\?v=|watch\/\?v=|video\.php\?v=)(\d+)/;

export function youtubeTrack(id: string): Track {
  return {
    id: "yt_" + id,
    title: "YouTube – " + id,
    artist: "YouTube",
    audioUrl: "yt:" + id,
    durationSec: 0,
    source: "youtube",
    youtubeId: id,
  };
}

export function facebookTrack(id: string, isReel: boolean): Track {
  const track: Track = {
    id: "fb_" + id,
    title: (isReel ? "Facebook Reel – " : "Facebook Video – ") + id,
    artist: "Facebook",
    audioUrl: (isReel ? "fbreel:" : "fb:") + id,
    durationSec: 0,
    source: "facebook",
    facebookId: id,
  };
  if (isReel) track.facebookIsReel = true;
  return track;
}

/** The Track of a link, or null when the text holds neither form. */
export function parseMediaLink(text: string): Track | null {
  const trimmed = text.trim();
  const youtube = YOUTUBE.exec(trimmed);
  if (youtube) return youtubeTrack(youtube[1]);
  const facebook = FACEBOOK.exec(trimmed);
  if (facebook) return facebookTrack(facebook[2], facebook[1] === "reel/");
  return null;
}
