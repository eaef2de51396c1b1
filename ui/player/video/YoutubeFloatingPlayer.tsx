// The one YouTube frame of the feed, with its tap-to-play cover while the video has not started.
import { Play } from "lucide-react";
import { useCallback, useState } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerState } from "../engine/PlayerContext";
import { useStoreSlice } from "../../shared/store";
import type { FeedBox } from "../engine/types";
import { YOUTUBE_FRAME_ALLOW, youtubeEmbedUrl } from "./embedAddresses";
import { FloatingPlayer } from "./FloatingPlayer";
import { currentPageOrigin } from "./pageOriginSetting";
import { slideVideo } from "./slideVideo";
import { VIDEO_TEXT } from "./texts";
import type { EmbeddedPlayers } from "./useEmbeddedPlayers";

export function YoutubeFloatingPlayer({ players, cardBox }: { players: EmbeddedPlayers; cardBox: FeedBox | null }) {
  const { t } = useLanguage();
  const { youtube, expanded: expandedStore } = players;
  const frameVideoId = useStoreSlice(youtube.view, (v) => v.frameVideoId);
  const started = useStoreSlice(youtube.view, (v) => v.started);
  const ending = useStoreSlice(youtube.view, (v) => v.ending);
  const expanded = useStoreSlice(expandedStore, (v) => v.expanded);
  const activeIsYoutube = usePlayerState((s) => s.view === "library" && slideVideo(s.slides[s.activeIndex]).youtubeId !== null);
  const [origin] = useState(currentPageOrigin);
  const frameRef = useCallback((frame: HTMLIFrameElement | null) => youtube.attachFrame(frame), [youtube]);
  if (frameVideoId === null) return null;

  return (
    <FloatingPlayer
      testId="youtube-player"
      label={t(VIDEO_TEXT.youtubePlayer)}
      visible={activeIsYoutube && !ending}
      expanded={expanded}
      cardBox={cardBox}
      onExpandedChange={(value) => expandedStore.set({ expanded: value })}
    >
      <iframe
        ref={frameRef}
        title={t(VIDEO_TEXT.youtubePlayer)}
        src={youtubeEmbedUrl(frameVideoId, origin)}
        allow={YOUTUBE_FRAME_ALLOW}
        allowFullScreen
        referrerPolicy="strict-origin-when-cross-origin"
        className="h-full w-full border-0"
        onLoad={() => youtube.frameLoaded()}
      />
      {!started && (
        <button
          type="button"
          aria-label={t(VIDEO_TEXT.play)}
          onClick={() => youtube.play()}
          className="absolute inset-0 flex items-center justify-center bg-black/25"
        >
          <Play className="size-20 fill-white/90 text-white/90 drop-shadow-lg" aria-hidden />
        </button>
      )}
    </FloatingPlayer>
  );
}
