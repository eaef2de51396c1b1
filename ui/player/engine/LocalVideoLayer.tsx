// The one video element for video files on disk, fixed over the feed, with its overlay: title,
// artist, a seek bar, like and save. A click toggles playing; the wheel moves the feed by one
// whole slide.
import { Bookmark, Heart } from "lucide-react";
import { useCallback, type WheelEvent } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { clickedFraction } from "../screen/seekClick";
import { usePlayerActions, usePlayerState } from "./PlayerContext";
import { sourceKind } from "./sourceKind";

const LIKE = { vi: "Thích", en: "Like" };
const SAVE = { vi: "Lưu vào Playlist", en: "Save to Playlist" };

function VideoSeekBar() {
  const actions = usePlayerActions();
  const time = usePlayerState((s) => s.currentTime);
  const duration = usePlayerState((s) => s.duration);
  const fill = duration > 0 ? Math.min(100, (time / duration) * 100) : 0;
  return (
    <div
      className="pointer-events-auto h-1.5 w-full cursor-pointer rounded-full bg-white/25"
      data-testid="local-video-seek"
      onClick={(event) => {
        const fraction = clickedFraction(event);
        if (duration > 0 && fraction !== null) actions.seek(fraction * duration);
      }}
    >
      <div className="h-full rounded-full bg-white" style={{ width: `${fill}%` }} />
    </div>
  );
}

function VideoOverlay() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const slide = usePlayerState((s) => s.slides[s.activeIndex]);
  const liked = usePlayerState((s) => (slide ? s.likedIds.has(slide.id) : false));
  const saved = usePlayerState((s) => (slide ? s.savedIds.has(slide.id) : false));
  if (!slide) return null;
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-0 z-[451] bg-gradient-to-t from-black/90 via-black/50 to-transparent px-4 pb-6 pt-16">
      <div className="flex items-end gap-3">
        <div className="min-w-0 flex-1">
          <p className="truncate font-bold text-white">{slide.title}</p>
          {slide.artist ? <p className="truncate text-sm text-white/70">{slide.artist}</p> : null}
        </div>
        <button
          type="button"
          aria-label={t(LIKE)}
          className="pointer-events-auto rounded-full bg-white/10 p-2"
          onClick={() => actions.toggleLike(slide.id)}
        >
          <Heart size={18} className={liked ? "fill-red-500 text-red-500" : "text-white"} />
        </button>
        <button
          type="button"
          aria-label={t(SAVE)}
          className="pointer-events-auto rounded-full bg-white/10 p-2"
          onClick={() => actions.openSaveDialog(slide.id)}
        >
          <Bookmark size={18} className={saved ? "fill-yellow-400 text-yellow-400" : "text-white"} />
        </button>
      </div>
      <div className="mt-3">
        <VideoSeekBar />
      </div>
    </div>
  );
}

export function LocalVideoLayer({ video }: { video: HTMLVideoElement }) {
  const actions = usePlayerActions();
  const box = usePlayerState((s) => s.feedBox);
  const shown = usePlayerState(
    (s) => s.view === "library" && s.videoElementMode && sourceKind(s.slides[s.activeIndex]) === "local-video",
  );
  const playing = usePlayerState((s) => s.playing);

  const holder = useCallback(
    (element: HTMLDivElement | null) => {
      if (!element || video.parentElement === element) return;
      // Scaled to fit the feed box on black, never beyond it.
      video.classList.add("block", "h-full", "w-full", "bg-black", "object-contain");
      element.appendChild(video);
    },
    [video],
  );

  const onWheel = (event: WheelEvent) => {
    event.preventDefault();
    actions.scrollFeedBy(event.deltaY > 0 ? 1 : -1);
  };

  const style = box
    ? { left: box.left, top: box.top, width: box.width, height: box.height }
    : { left: 0, top: 0, width: 0, height: 0 };

  return (
    <div
      className="fixed z-[450] overflow-hidden bg-black transition-opacity"
      data-testid="local-video-layer"
      style={{ ...style, opacity: shown ? 1 : 0, pointerEvents: shown ? "auto" : "none" }}
      onWheel={onWheel}
    >
      <div ref={holder} className="h-full w-full" onClick={() => actions.setPlaying(!playing)} />
      {shown ? <VideoOverlay /> : null}
    </div>
  );
}
