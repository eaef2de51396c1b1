// The drag handle on the panel's right edge: the width follows the pointer from the press
// until the mouse button is released.
import { useCallback, useEffect, useRef, type MouseEvent } from "react";
import { draggedWidth } from "./panelRules";

export function useResizeDrag(width: number, setWidth: (width: number) => void) {
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);

  return useCallback(
    (event: MouseEvent) => {
      event.preventDefault();
      const widthAtPress = width;
      const xAtPress = event.clientX;
      const move = (e: globalThis.MouseEvent) => setWidth(draggedWidth(widthAtPress, xAtPress, e.clientX));
      const release = () => {
        window.removeEventListener("mousemove", move);
        window.removeEventListener("mouseup", release);
        stop.current = null;
      };
      window.addEventListener("mousemove", move);
      window.addEventListener("mouseup", release);
      stop.current = release;
    },
    [width, setWidth],
  );
}
