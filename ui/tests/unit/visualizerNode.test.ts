// The canvas analyser over a stand-in audio graph: strips come and go track after track, and
// they all share one analysis node, which stays connected to the output.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SPECTRUM_SETTINGS } from "../../player/visualizer/analyserSettings";
import { CanvasSpectrumAnalyser } from "../../player/visualizer/canvasAnalyser";
import { FakeAudioContext, FakeNode } from "../support/fakeAudio";

class ContextWithAnalysers extends FakeAudioContext {
  readonly sampleRate = 48000;
  readonly analysers: FakeNode[] = [];
  createAnalyser() {
    const node = Object.assign(new FakeNode("analyser"), {
      fftSize: 2048,
      frequencyBinCount: 1024,
      smoothingTimeConstant: 0,
      minDecibels: 0,
      maxDecibels: 0,
      getByteFrequencyData() {},
    });
    this.analysers.push(node);
    return node;
  }
}

beforeEach(() => {
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue({} as CanvasRenderingContext2D);
  vi.stubGlobal("requestAnimationFrame", () => 1);
  vi.stubGlobal("cancelAnimationFrame", () => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  FakeAudioContext.reset();
});

describe("canvas analyser", () => {
  it("reuses one analysis node for every strip of a context", () => {
    const context = new ContextWithAnalysers();
    const source = new FakeNode("source");
    const audioCtx = context as unknown as AudioContext;
    for (let track = 0; track < 3; track++) {
      const container = document.createElement("div");
      const strip = new CanvasSpectrumAnalyser(container, {
        audioCtx,
        source: source as unknown as AudioNode,
        settings: SPECTRUM_SETTINGS,
      });
      expect(source.outputs.has(context.analysers[0])).toBe(true);
      strip.destroy();
      expect(container.querySelector("canvas")).toBeNull();
    }
    expect(context.analysers).toHaveLength(1);
    expect(context.analysers[0].outputs.has(context.destination)).toBe(true);
    expect(source.outputs.size).toBe(0);
    expect((context.analysers[0] as unknown as { fftSize: number }).fftSize).toBe(8192);
  });
});
