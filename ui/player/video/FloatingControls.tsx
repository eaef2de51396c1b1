// The buttons on a floating player: maximise in the card; in expanded mode minimise, previous
// and next track, and the track's title, artist, like and save over a dark gradient.
import { Bookmark, BookmarkCheck, ChevronDown, ChevronUp, Heart, Maximize2, Minimize2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { VIDEO_TEXT } from "./texts";

const ROUND = "pointer-events-auto flex size-10 items-center justify-center rounded-full bg-black/50 text-white backdrop-blur hover:bg-black/70 disabled:opacity-30";

export function MaximiseButton({ onClick }: { onClick(): void }) {
  const { t } = useLanguage();
  return (
    <button type="button" aria-label={t(VIDEO_TEXT.maximise)} onClick={onClick} className={`absolute top-2 right-2 ${ROUND}`}>
      <Maximize2 className="size-4" aria-hidden />
    </button>
  );
}

function TrackButtons() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const atFirst = usePlayerState((s) => s.activeIndex === 0);
  return (
    <div className="absolute top-1/2 right-3 flex -translate-y-1/2 flex-col gap-3">
      <button type="button" aria-label={t(VIDEO_TEXT.previousTrack)} disabled={atFirst} onClick={() => actions.scrollFeedBy(-1)} className={ROUND}>
        <ChevronUp className="size-5" aria-hidden />
      </button>
      <button type="button" aria-label={t(VIDEO_TEXT.nextTrack)} onClick={() => actions.scrollFeedBy(1)} className={ROUND}>
        <ChevronDown className="size-5" aria-hidden />
      </button>
    </div>
  );
}

function TrackBar() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const slide = usePlayerState((s) => s.slides[s.activeIndex]);
  const liked = usePlayerState((s) => (slide ? s.likedIds.has(slide.id) : false));
  const saved = usePlayerState((s) => (slide ? s.savedIds.has(slide.id) : false));
  if (!slide) return null;
  const SaveIcon = saved ? BookmarkCheck : Bookmark;
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-0 flex items-end gap-3 bg-gradient-to-t from-black/90 via-black/50 to-transparent px-4 pt-16 pb-5">
      <div className="min-w-0 flex-1">
        <p className="truncate font-bold text-white">{slide.title}</p>
        {slide.artist ? <p className="truncate text-sm text-white/70">{slide.artist}</p> : null}
      </div>
      <button type="button" aria-label={t(VIDEO_TEXT.like)} aria-pressed={liked} onClick={() => actions.toggleLike(slide.id)} className={ROUND}>
        <Heart className={`size-5 ${liked ? "fill-red-500 text-red-500" : ""}`} aria-hidden />
      </button>
      <button type="button" aria-label={t(VIDEO_TEXT.save)} aria-pressed={saved} onClick={() => actions.openSaveDialog(slide.id)} className={ROUND}>
        <SaveIcon className={`size-5 ${saved ? "text-yellow-400" : ""}`} aria-hidden />
      </button>
    </div>
  );
}

export function ExpandedControls({ onMinimise }: { onMinimise(): void }) {
  const { t } = useLanguage();
  return (
    <>
      <button type="button" aria-label={t(VIDEO_TEXT.minimise)} onClick={onMinimise} className={`absolute top-2 left-2 ${ROUND}`}>
        <Minimize2 className="size-4" aria-hidden />
      </button>
      <TrackButtons />
      <TrackBar />
    </>
  );
}
