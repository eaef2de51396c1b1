// Scrolling of the shorts feed: the scroll position picks the active item, each wheel event
// moves exactly one item, and the buttons and the end of a video scroll to an item.
import { useCallback, useEffect, useRef } from "react";
import { useNativeWheel } from "../video/useNativeWheel";
import type { ShortsFeed } from "./shortsFeed";
import { itemAtScroll, wheelTarget } from "./snapScroll";

export function useShortsScroll(feed: ShortsFeed) {
  const scroller = useRef<HTMLDivElement>(null);

  const scrollToItem = useCallback((index: number) => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTo({ top: index * element.clientHeight, behavior: "smooth" });
  }, []);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onScroll = () => feed.setActive(itemAtScroll(element.scrollTop, element.clientHeight));
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => element.removeEventListener("scroll", onScroll);
  }, [feed]);

  useNativeWheel(scroller, (event) => {
    event.preventDefault();
    const { activeIndex, items } = feed.state.get();
    scrollToItem(wheelTarget(activeIndex, event.deltaY, items.length));
  });

  return { scroller, scrollToItem };
}
