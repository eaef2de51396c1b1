import { useCallback } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { FeedSlide } from "./FeedSlide";
import { PLAYER_TEXT } from "./texts";
import type { SizeClass } from "./windowSize";

function LoadingMusic() {
  const { t } = useLanguage();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 text-sm text-white/60">
      <div className="size-8 animate-spin rounded-full border-2 border-white/15 border-t-white/80" aria-hidden />
      {t(PLAYER_TEXT.loadingMusic)}
    </div>
  );
}

/** The vertical feed of slides, snapping to one slide at a time. */
export function Feed({ size, left, hidden }: { size: SizeClass; left: number; hidden: boolean }) {
  const slides = usePlayerState((s) => s.slides);
  const loading = usePlayerState((s) => s.loading);
  const actions = usePlayerActions();
  const ref = useCallback((element: HTMLDivElement | null) => actions.attachFeed(element), [actions]);

  return (
    <div
      ref={ref}
      data-testid="feed"
      className="kavun-feed absolute inset-y-0 right-0 snap-y snap-mandatory overflow-x-hidden overflow-y-scroll"
      style={{ left, display: hidden ? "none" : undefined }}
    >
      {loading && slides.length === 0 ? (
        <LoadingMusic />
      ) : (
        slides.map((slide, index) => (
          <FeedSlide key={`${slide.channelSlug}-${slide.id}-${index}`} index={index} size={size} />
        ))
      )}
    </div>
  );
}
