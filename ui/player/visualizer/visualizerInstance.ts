// The page's single spectrum analyser: which element it listens to, and its creation, gradient
// updates and removal. The strip's hook drives these steps; the state lives here because there
// is at most one analyser however many cards exist.
import { SPECTRUM_SETTINGS } from "./analyserSettings";
import { loadAnalyserClass } from "./analyserLoader";
import { connectStraightToOutput, getSharedAudioContext, takeSourceNode } from "./audioContext";
import type { SpectrumAnalyser } from "./canvasAnalyser";
import { TRACK_GRADIENT, trackGradient } from "./trackGradient";

let instance: SpectrumAnalyser | null = null;
// The element the current (or loading) analyser is meant for.
let boundElement: HTMLMediaElement | null = null;
// Bumped on every new request and on removal, so a late load for an earlier request gives up.
let request = 0;

function destroyInstance(): void {
  const current = instance;
  instance = null;
  try {
    current?.destroy();
  } catch {
    // swallowed: the canvas goes with the strip anyway
  }
}

function applyTrackGradient(analyser: SpectrumAnalyser, accent: string): void {
  analyser.registerGradient(TRACK_GRADIENT, trackGradient(accent));
  analyser.setGradient(TRACK_GRADIENT);
}

/** Brings the analyser in line with the strip: its container, the element and the accent. */
export function updateVisualizer(container: HTMLElement | null, element: HTMLMediaElement | null, accent: string): void {
  if (!container || !element) {
    request++;
    destroyInstance();
    boundElement = null;
    return;
  }
  if (element === boundElement && instance) {
    try {
      applyTrackGradient(instance, accent);
    } catch {
      // the previous gradient stays
    }
    return;
  }
  boundElement = element;
  destroyInstance();
  const mine = ++request;
  loadAnalyserClass().then(
    (Analyser) => {
      if (mine !== request || boundElement !== element) return;
      const audioCtx = getSharedAudioContext();
      // Not running yet: the ready flag brings the strip back here once it is.
      if (!audioCtx || audioCtx.state !== "running") return;
      createInstance(Analyser, container, element, accent, audioCtx);
    },
    () => {},
  );
}

function createInstance(
  Analyser: Awaited<ReturnType<typeof loadAnalyserClass>>,
  container: HTMLElement,
  element: HTMLMediaElement,
  accent: string,
  audioCtx: AudioContext,
): void {
  try {
    const source = takeSourceNode(element) ?? element;
    const analyser = new Analyser(container, { audioCtx, source, settings: SPECTRUM_SETTINGS });
    instance = analyser;
    applyTrackGradient(analyser, accent);
    // Rerouting can stall a playing element on some platforms; nudging it keeps the sound going.
    if (!element.paused) element.play()?.catch(() => {});
  } catch {
    destroyInstance();
    // Whatever was connected, the element must keep reaching the output.
    connectStraightToOutput(element);
  }
}

/** The strip went away (card no longer active, element changed, screen gone). */
export function removeVisualizer(element: HTMLMediaElement | null): void {
  request++;
  destroyInstance();
  boundElement = null;
  if (element) connectStraightToOutput(element);
}
