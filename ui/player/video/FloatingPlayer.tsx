// The frame around a floating video player: placed over the feed (expanded) or the active
// card's media area, faded out and click-through while it does not show the active slide.
import { useRef, type ReactNode } from "react";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { ExpandedControls, MaximiseButton } from "./FloatingControls";
import { floatingPlacement, wheelPages } from "./geometry";
import type { FeedBox } from "../engine/types";
import { FADE_MS } from "./timing";
import { useNativeWheel } from "./useNativeWheel";

export interface FloatingPlayerProps {
  testId: string;
  label: string;
  visible: boolean;
  expanded: boolean;
  cardBox: FeedBox | null;
  onExpandedChange(expanded: boolean): void;
  /** Black behind the frame (Facebook's plugin leaves bands). */
  blackBackground?: boolean;
  children: ReactNode;
}

export function FloatingPlayer({ testId, label, visible, expanded, cardBox, onExpandedChange, blackBackground, children }: FloatingPlayerProps) {
  const actions = usePlayerActions();
  const feedBox = usePlayerState((s) => s.feedBox);
  const ref = useRef<HTMLDivElement>(null);
  const placement = floatingPlacement(expanded, feedBox, cardBox);
  const feedHeight = feedBox?.height ?? 0;
  useNativeWheel(
    ref,
    expanded && visible
      ? (event) => {
          event.preventDefault();
          actions.scrollFeedBy(wheelPages(event.deltaY, feedHeight));
        }
      : null,
  );
  const box = placement ?? { left: 0, top: 0, width: 0, height: 0, zIndex: 0 };

  return (
    <div
      ref={ref}
      role="region"
      aria-label={label}
      data-testid={testId}
      data-visible={visible ? "true" : "false"}
      data-expanded={expanded ? "true" : "false"}
      className={`fixed overflow-hidden ${blackBackground ? "bg-black" : ""}`}
      style={{
        left: box.left,
        top: box.top,
        width: box.width,
        height: box.height,
        zIndex: box.zIndex,
        opacity: visible && placement ? 1 : 0,
        pointerEvents: visible && placement ? "auto" : "none",
        transition: `opacity ${FADE_MS}ms ease`,
      }}
      onClick={(event) => event.stopPropagation()}
    >
      {children}
      {visible && (expanded ? <ExpandedControls onMinimise={() => onExpandedChange(false)} /> : <MaximiseButton onClick={() => onExpandedChange(true)} />)}
    </div>
  );
}
