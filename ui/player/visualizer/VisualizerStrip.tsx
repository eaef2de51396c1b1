import { useRef, type JSX } from "react";
import { useVisualizer } from "./useVisualizer";

/** The live spectrum of the playing track, in the card's accent; the analyser draws inside. */
export function VisualizerStrip({ audio, accent }: { audio: HTMLAudioElement | null; accent: string }): JSX.Element {
  const container = useRef<HTMLDivElement>(null);
  useVisualizer(container, audio, accent);
  return <div ref={container} className="pointer-events-none h-20 w-full md:h-[120px]" data-testid="visualizer-strip" aria-hidden="true" />;
}
