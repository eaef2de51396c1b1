import { useEffect, type RefObject } from "react";
import { useAudioContextReady } from "./useAudioContextReady";
import { removeVisualizer, updateVisualizer } from "./visualizerInstance";

/**
 * Keeps the page's analyser drawing into the strip's container for the given element and accent.
 * The analyser is rebuilt when the element changes or the context becomes ready; an accent change
 * only swaps its gradient; when the strip goes the element is connected straight to the output.
 */
export function useVisualizer(container: RefObject<HTMLElement | null>, audio: HTMLAudioElement | null, accent: string): void {
  const ready = useAudioContextReady();

  useEffect(() => {
    updateVisualizer(container.current, audio, accent);
  }, [container, audio, accent, ready]);

  useEffect(() => () => removeVisualizer(audio), [audio]);
}
