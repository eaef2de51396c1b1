// Keeps the active entry of the track list in view with a 4 px margin.

const MARGIN = 4;

export interface ListView {
  scrollTop: number;
  height: number;
}

export interface EntryBox {
  top: number;
  height: number;
}

/** The list's new scroll position, or null when the entry is already in view. */
export function trackListScrollTop(list: ListView, entry: EntryBox): number | null {
  if (entry.top < list.scrollTop) return Math.max(0, entry.top - MARGIN);
  const bottom = entry.top + entry.height;
  if (bottom > list.scrollTop + list.height) return bottom - list.height + MARGIN;
  return null;
}
