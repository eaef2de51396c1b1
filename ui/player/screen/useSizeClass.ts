// The window's size class, kept current across resizes.
import { useSyncExternalStore } from "react";
import { sizeClassOf, type SizeClass } from "./windowSize";

function subscribe(listener: () => void): () => void {
  window.addEventListener("resize", listener);
  return () => window.removeEventListener("resize", listener);
}

// The class (not the width) is the snapshot, so resizes within one class re-render nothing.
const currentClass = (): SizeClass => sizeClassOf(window.innerWidth);

export function useSizeClass(): SizeClass {
  return useSyncExternalStore(subscribe, currentClass, currentClass);
}
