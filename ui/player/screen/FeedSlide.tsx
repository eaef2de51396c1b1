import { useCallback } from "react";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { ActionColumn } from "./ActionColumn";
import { Card } from "./Card";
import { TrackList } from "./TrackList";
import type { SizeClass } from "./windowSize";

const TRACK_LIST_WIDTH = 124;
/** Slides this far from the active one draw their card; the others stay empty boxes. */
export const DRAWN_AROUND_ACTIVE = 2;

/** One feed-high slide: track list, card and action column side by side. */
export function FeedSlide({ index, size }: { index: number; size: SizeClass }) {
  const isActive = usePlayerState((s) => s.activeIndex === index);
  // The feed grows for as long as it plays: only the cards near the active one are drawn, so
  // the page's size stays flat however many tracks went by.
  const drawn = usePlayerState((s) => Math.abs(s.activeIndex - index) <= DRAWN_AROUND_ACTIVE);
  const trackId = usePlayerState((s) => s.slides[index]?.id ?? "");
  const actions = usePlayerActions();
  // A stable callback, so re-renders never detach and re-attach the slide in the engine.
  const ref = useCallback((element: HTMLDivElement | null) => actions.attachSlide(index, element), [actions, index]);
  const wide = size !== "narrow";

  return (
    <div
      ref={ref}
      data-slide-index={index}
      className={`flex h-full w-full shrink-0 snap-start snap-always items-center justify-center overflow-hidden ${wide ? "gap-[25px]" : ""}`}
    >
      {drawn && wide && (
        // Beside other cards an empty column of the same width keeps the layout steady.
        <div className="shrink-0" style={{ width: TRACK_LIST_WIDTH }}>
          {isActive && <TrackList />}
        </div>
      )}
      {drawn && <Card index={index} size={size} />}
      {drawn && wide && <ActionColumn trackId={trackId} />}
    </div>
  );
}
