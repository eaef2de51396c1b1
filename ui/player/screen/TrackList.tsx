import { useEffect, useRef } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { PLAYLIST_SLUG } from "../engine/types";
import { CARD_THEMES, hashTheme } from "./cardThemes";
import { listFallbackTitle } from "./formats";
import { PLAYER_TEXT } from "./texts";
import { trackListScrollTop } from "./trackListScroll";

/** Every slide of the feed beside the active card; a click jumps to that slide. */
export function TrackList() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const slides = usePlayerState((s) => s.slides);
  const activeIndex = usePlayerState((s) => s.activeIndex);
  const list = useRef<HTMLDivElement>(null);
  const activeEntry = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const box = list.current;
    const entry = activeEntry.current;
    if (!box || !entry) return;
    const next = trackListScrollTop(
      { scrollTop: box.scrollTop, height: box.clientHeight },
      { top: entry.offsetTop, height: entry.offsetHeight },
    );
    if (next !== null) box.scrollTop = next;
  }, [activeIndex, slides]);

  const inPlaylist = slides[activeIndex]?.channelSlug === PLAYLIST_SLUG;
  return (
    <div data-testid="track-list" className="flex flex-col gap-2">
      <div className="px-1 text-[11px] font-semibold tracking-wide text-white/50 uppercase">
        {t(inPlaylist ? PLAYER_TEXT.playlistHeading : PLAYER_TEXT.channelHeading)}
      </div>
      {/* Positioned, so the entries' offsets are measured from the list's own top. */}
      <div ref={list} className="kavun-feed relative flex max-h-[156px] flex-col gap-1 overflow-y-auto">
        {slides.map((slide, index) => {
          const active = index === activeIndex;
          return (
            <button
              key={`${slide.channelSlug}-${slide.id}-${index}`}
              ref={active ? activeEntry : undefined}
              type="button"
              data-testid="track-list-entry"
              aria-current={active}
              onClick={() => actions.jumpTo(index)}
              className={`shrink-0 rounded-lg px-2 py-1.5 text-left ${active ? "text-white" : "text-white/60 hover:bg-white/10"}`}
              style={active ? { background: CARD_THEMES[hashTheme(slide)].accent } : undefined}
            >
              <div className="truncate text-xs font-semibold">{slide.title || listFallbackTitle(slide.id)}</div>
              {slide.artist && <div className="truncate text-[10px] opacity-70">{slide.artist}</div>}
            </button>
          );
        })}
      </div>
    </div>
  );
}
