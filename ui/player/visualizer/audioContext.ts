/** The page's one shared AudioContext (filled in shortly). */
export function getSharedAudioContext(): AudioContext | null {
  return null;
}

export function resumeVisualizerCtx(): void {}
