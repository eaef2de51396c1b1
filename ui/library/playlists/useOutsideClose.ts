// Closes a floating element on a click or right click anywhere outside it.
import { useEffect, type RefObject } from "react";

export function useOutsideClose(ref: RefObject<HTMLElement | null>, active: boolean, close: () => void) {
  useEffect(() => {
    if (!active) return;
    const onPress = (event: Event) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      close();
    };
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("contextmenu", onPress, true);
    return () => {
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("contextmenu", onPress, true);
    };
  }, [ref, active, close]);
}
