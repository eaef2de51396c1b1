// Where the analyser class comes from: loaded on demand, so its code is fetched only when the
// first strip needs it. Tests put a stand-in class here.
import type { SpectrumAnalyserClass } from "./canvasAnalyser";

export type AnalyserLoader = () => Promise<SpectrumAnalyserClass>;

const loadCanvasAnalyser: AnalyserLoader = () => import("./canvasAnalyser").then((module) => module.CanvasSpectrumAnalyser);

let loader: AnalyserLoader = loadCanvasAnalyser;

export function loadAnalyserClass(): Promise<SpectrumAnalyserClass> {
  return loader();
}

/** Replaces the loader (null restores the canvas analyser). */
export function setAnalyserLoader(replacement: AnalyserLoader | null): void {
  loader = replacement ?? loadCanvasAnalyser;
}
