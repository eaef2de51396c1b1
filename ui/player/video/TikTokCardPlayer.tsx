// The TikTok player inside the active card: above the card's bottom 130 px, 80 px taller than
// that area so the embed's own bottom bar (its lowest 80 px) is cut off.
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerState } from "../engine/PlayerContext";
import { TIKTOK_FRAME_ALLOW, tiktokEmbedUrl } from "./embedAddresses";
import { CARD_MEDIA_BOTTOM } from "./geometry";
import { VIDEO_TEXT } from "./texts";
import { FADE_MS } from "./timing";
import { useTikTokEnd } from "./useTikTokEnd";

const CUT_OFF = 80;

function TikTokFrame({ tiktokId, durationSec }: { tiktokId: string; durationSec: number }) {
  const { t } = useLanguage();
  const ending = useTikTokEnd(tiktokId, durationSec);
  return (
    <div
      data-testid="tiktok-player"
      data-ending={ending ? "true" : "false"}
      className="absolute inset-x-0 top-0 overflow-hidden"
      style={{ bottom: CARD_MEDIA_BOTTOM, opacity: ending ? 0 : 1, transition: `opacity ${FADE_MS}ms ease` }}
      onClick={(event) => event.stopPropagation()}
    >
      <iframe
        title={t(VIDEO_TEXT.tiktokPlayer)}
        src={tiktokEmbedUrl(tiktokId)}
        allow={TIKTOK_FRAME_ALLOW}
        allowFullScreen
        className="absolute inset-x-0 top-0 w-full border-0"
        style={{ height: `calc(100% + ${CUT_OFF}px)` }}
      />
    </div>
  );
}

/** Drawn by the active card of a TikTok slide while the feed is in view. */
export function TikTokCardPlayer({ tiktokId, durationSec }: { tiktokId: string; durationSec: number }) {
  const inFeed = usePlayerState((s) => s.view === "library");
  // A fresh activation (the same video again after its end) gets a fresh frame and timer.
  const activation = usePlayerState((s) => s.activation);
  if (!inFeed) return null;
  return <TikTokFrame key={`${tiktokId}:${activation}`} tiktokId={tiktokId} durationSec={durationSec} />;
}
