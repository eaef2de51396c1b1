import type { JSX } from "react";

/** Spectrum strip drawn over the bottom of an audio card. */
export function VisualizerStrip(_props: { audio: HTMLAudioElement | null; accent: string }): JSX.Element {
  return <div className="pointer-events-none absolute inset-x-0 bottom-0 h-24" aria-hidden="true" />;
}
