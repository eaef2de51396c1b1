// The active card's box in the window, for the floating players outside expanded mode:
// measured shortly after the active slide or the slide count changes, when the feed comes back
// into view, after the feed's scrolling settles, and on every window resize.
import { useEffect, useState } from "react";
import type { FeedBox } from "../engine/types";
import { usePlayerState } from "../engine/PlayerContext";
import { CARD_MEASURE_DELAY_MS } from "./timing";

export const ACTIVE_CARD_SELECTOR = '[data-testid="player-card"][data-active="true"]';

function activeCardBox(): FeedBox | null {
  const card = document.querySelector(ACTIVE_CARD_SELECTOR);
  if (!card) return null;
  const rect = card.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

const sameBox = (a: FeedBox | null, b: FeedBox | null) =>
  a === b || (!!a && !!b && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height);

export function useCardBox(): FeedBox | null {
  const [box, setBox] = useState<FeedBox | null>(null);
  const activeIndex = usePlayerState((s) => s.activeIndex);
  const count = usePlayerState((s) => s.slides.length);
  const inFeed = usePlayerState((s) => s.view === "library");

  useEffect(() => {
    const measure = () => {
      const next = activeCardBox();
      setBox((current) => (sameBox(current, next) ? current : next));
    };
    const timer = setTimeout(measure, CARD_MEASURE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [activeIndex, count, inFeed]);

  useEffect(() => {
    const measure = () => {
      const next = activeCardBox();
      setBox((current) => (sameBox(current, next) ? current : next));
    };
    window.addEventListener("resize", measure);
    // A smooth scroll may still move the card after the delayed measurement.
    document.addEventListener("scrollend", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      document.removeEventListener("scrollend", measure, true);
    };
  }, []);

  return box;
}
