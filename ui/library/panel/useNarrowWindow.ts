// Whether the window is narrow (at most 1023 px), kept current as it changes.
import { useSyncExternalStore } from "react";
import { NARROW_QUERY } from "./panelRules";

function subscribe(listener: () => void): () => void {
  const query = typeof window.matchMedia === "function" ? window.matchMedia(NARROW_QUERY) : null;
  query?.addEventListener?.("change", listener);
  window.addEventListener("resize", listener);
  return () => {
    query?.removeEventListener?.("change", listener);
    window.removeEventListener("resize", listener);
  };
}

const isNarrow = () => (typeof window.matchMedia === "function" ? window.matchMedia(NARROW_QUERY).matches : window.innerWidth <= 1023);

export function useNarrowWindow(): boolean {
  return useSyncExternalStore(subscribe, isNarrow, () => false);
}
