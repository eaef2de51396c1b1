// The video-site ids of a slide: its own fields, else read from the `audioUrl` prefix.
import { mediaIdsFromAudioUrl } from "../../library/deriveMediaIds";
import type { Slide } from "../engine/types";

export interface SlideVideo {
  youtubeId: string | null;
  facebookId: string | null;
  facebookIsReel: boolean;
  tiktokId: string | null;
}

export function slideVideo(slide: Slide | undefined): SlideVideo {
  const derived = mediaIdsFromAudioUrl(slide?.audioUrl ?? "");
  const facebookId = slide?.facebookId || derived.facebookId || null;
  return {
    youtubeId: slide?.youtubeId || derived.youtubeId || null,
    facebookId,
    facebookIsReel: facebookId !== null && (slide?.facebookIsReel ?? derived.facebookIsReel ?? false) === true,
    tiktokId: slide?.tiktokId || derived.tiktokId || null,
  };
}

/** A length in seconds as the players use it: a positive finite number, else 0. */
export function knownSeconds(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}
