// A wheel listener that may cancel the page's own scrolling (React's wheel handlers are
// passive, so they cannot).
import { useEffect, useRef, type RefObject } from "react";

export function useNativeWheel(target: RefObject<HTMLElement | null>, handler: ((event: WheelEvent) => void) | null) {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  const enabled = handler !== null;
  useEffect(() => {
    const element = target.current;
    if (!element || !enabled) return;
    const listener = (event: WheelEvent) => latest.current?.(event);
    element.addEventListener("wheel", listener, { passive: false });
    return () => element.removeEventListener("wheel", listener);
  }, [target, enabled]);
}
