// The Facebook plugin frame, pointed at the active Facebook slide's video.
import { useCallback } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerState } from "../engine/PlayerContext";
import { useStoreSlice } from "../../shared/store";
import type { FeedBox } from "../engine/types";
import { FACEBOOK_FRAME_ALLOW } from "./embedAddresses";
import { FloatingPlayer } from "./FloatingPlayer";
import { slideVideo } from "./slideVideo";
import { VIDEO_TEXT } from "./texts";
import type { EmbeddedPlayers } from "./useEmbeddedPlayers";

export function FacebookFloatingPlayer({ players, cardBox }: { players: EmbeddedPlayers; cardBox: FeedBox | null }) {
  const { t } = useLanguage();
  const { facebook, expanded: expandedStore } = players;
  const address = useStoreSlice(facebook.view, (v) => v.address);
  const hidden = useStoreSlice(facebook.view, (v) => v.hidden);
  const load = useStoreSlice(facebook.view, (v) => v.load);
  const expanded = useStoreSlice(expandedStore, (v) => v.expanded);
  const frameRef = useCallback((frame: HTMLIFrameElement | null) => facebook.attachFrame(frame), [facebook]);
  const activeIsFacebook = usePlayerState((s) => s.view === "library" && slideVideo(s.slides[s.activeIndex]).facebookId !== null);
  if (address === null) return null;

  return (
    <FloatingPlayer
      testId="facebook-player"
      label={t(VIDEO_TEXT.facebookPlayer)}
      visible={activeIsFacebook && !hidden}
      expanded={expanded}
      cardBox={cardBox}
      onExpandedChange={(value) => expandedStore.set({ expanded: value })}
      blackBackground
    >
      <iframe
        key={load}
        ref={frameRef}
        title={t(VIDEO_TEXT.facebookPlayer)}
        src={address}
        allow={FACEBOOK_FRAME_ALLOW}
        allowFullScreen
        scrolling="no"
        className="h-full w-full border-0"
      />
    </FloatingPlayer>
  );
}
