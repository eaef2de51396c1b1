// Gives media elements their sources so that a source still starting is never torn down.
//
// The web view's media pipeline can lock up for good, and the whole page with it, when a
// source is torn down (replaced, or removed and reloaded) while the pipeline still works out
// what the source is: its loading threads wait on the page's thread, which waits on them. So a
// starting source (given, not failed, its metadata unknown) is replaced only once it has
// settled: its metadata known, or failed, or SETTLE_LIMIT_MS passed. Until then the element
// stays paused, and only the last source asked for is given.
//
// It owns which elements wait and the source each waits for. Invariant: an element waits only
// while the source it holds was starting when another was asked for.

/** How long a starting source may take to settle before it is replaced anyway. */
export const SETTLE_LIMIT_MS = 3000;

// HTMLMediaElement's readyState and networkState values.
const HAVE_METADATA = 1;
const NETWORK_IDLE = 1;
const NETWORK_LOADING = 2;

/** True while the element's source is still starting: given, not failed, its metadata unknown. */
export function startingSource(element: HTMLMediaElement): boolean {
  return (
    element.getAttribute("src") !== null &&
    !element.error &&
    element.readyState < HAVE_METADATA &&
    (element.networkState === NETWORK_LOADING || element.networkState === NETWORK_IDLE)
  );
}

function apply(element: HTMLMediaElement, source: string | null) {
  element.pause();
  if (source === null) element.removeAttribute("src");
  else element.src = source;
  element.load?.();
}

/** `applied` hears every source given after a wait (null: none). */
export function createSourceSettling(applied: (element: HTMLMediaElement, source: string | null) => void = () => {}) {
  const waiting = new Map<HTMLMediaElement, string | null>();

  return {
    /** Gives the element a source (null: none) now, or once its starting source has settled. */
    set(element: HTMLMediaElement, source: string | null) {
      if (waiting.has(element)) {
        waiting.set(element, source);
        return;
      }
      if (!startingSource(element)) return apply(element, source);
      element.pause();
      waiting.set(element, source);
      const settled = () => {
        clearTimeout(limit);
        for (const type of ["loadedmetadata", "error"]) element.removeEventListener(type, settled);
        const next = waiting.get(element) ?? null;
        waiting.delete(element);
        apply(element, next);
        applied(element, next);
      };
      const limit = setTimeout(settled, SETTLE_LIMIT_MS);
      for (const type of ["loadedmetadata", "error"]) element.addEventListener(type, settled);
    },

    /** True while the element waits for its next source: its events speak for nothing. */
    settling(element: HTMLMediaElement): boolean {
      return waiting.has(element);
    },
  };
}
