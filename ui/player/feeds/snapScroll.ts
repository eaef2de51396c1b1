// Rules of the one-item-per-screen feeds: which item a scroll position shows, and where one
// wheel step goes.

/** The item under a scroll position: position over item height, rounded. */
export function itemAtScroll(scrollTop: number, itemHeight: number): number {
  return itemHeight > 0 ? Math.round(scrollTop / itemHeight) : 0;
}

/** One item down for a positive wheel distance, else up, within the first and last item. */
export function wheelTarget(activeIndex: number, deltaY: number, count: number): number {
  if (count <= 0) return 0;
  const next = activeIndex + (deltaY > 0 ? 1 : -1);
  return Math.max(0, Math.min(count - 1, next));
}
