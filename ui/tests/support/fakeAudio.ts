// A small stand-in for the platform's audio graph and for the spectrum analyser: nodes record
// what they feed, the context records what it made, the analyser records how it was set.
import type { SpectrumAnalyser, SpectrumAnalyserOptions } from "../../player/visualizer/canvasAnalyser";
import type { GradientSpec } from "../../player/visualizer/trackGradient";

export class FakeNode {
  readonly outputs = new Set<FakeNode>();
  constructor(readonly kind: string) {}
  connect(target: FakeNode): FakeNode {
    this.outputs.add(target);
    return target;
  }
  disconnect(target?: FakeNode): void {
    if (target) this.outputs.delete(target);
    else this.outputs.clear();
  }
}

export class FakeAudioContext {
  static made: FakeAudioContext[] = [];
  /** What resume() does: the platform lets the context run, or refuses. */
  static resumeAllowed = true;

  state: AudioContextState = "suspended";
  readonly destination = new FakeNode("destination");
  readonly sources: Array<{ element: HTMLMediaElement; node: FakeNode }> = [];
  readonly oscillators: Array<FakeNode & { started: boolean }> = [];
  readonly gains: Array<FakeNode & { gain: { value: number } }> = [];

  constructor() {
    FakeAudioContext.made.push(this);
  }

  async resume(): Promise<void> {
    if (!FakeAudioContext.resumeAllowed) throw new Error("resume refused");
    this.state = "running";
  }

  async suspend(): Promise<void> {
    if (this.state === "running") this.state = "suspended";
  }

  async close(): Promise<void> {
    this.state = "closed";
  }

  createMediaElementSource(element: HTMLMediaElement): FakeNode {
    if (this.sources.some((s) => s.element === element)) throw new Error("element already routed");
    const node = new FakeNode("source");
    this.sources.push({ element, node });
    return node;
  }

  createOscillator() {
    const oscillator = Object.assign(new FakeNode("oscillator"), {
      started: false,
      start() {
        oscillator.started = true;
      },
    });
    this.oscillators.push(oscillator);
    return oscillator;
  }

  createGain() {
    const gain = Object.assign(new FakeNode("gain"), { gain: { value: 1 } });
    this.gains.push(gain);
    return gain;
  }

  static reset(): void {
    for (const context of FakeAudioContext.made) context.state = "closed";
    FakeAudioContext.made = [];
    FakeAudioContext.resumeAllowed = true;
  }
}

export class FakeAnalyser implements SpectrumAnalyser {
  static made: FakeAnalyser[] = [];
  readonly gradients = new Map<string, GradientSpec>();
  readonly gradientCalls: string[] = [];
  selected = "";
  destroyed = false;
  readonly analyserNode = new FakeNode("analyser");

  constructor(
    readonly container: HTMLElement,
    readonly options: SpectrumAnalyserOptions,
  ) {
    FakeAnalyser.made.push(this);
    (options.source as unknown as FakeNode).connect(this.analyserNode);
  }

  registerGradient(name: string, gradient: GradientSpec): void {
    this.gradientCalls.push(name);
    this.gradients.set(name, gradient);
  }

  setGradient(name: string): void {
    this.selected = name;
  }

  destroy(): void {
    this.destroyed = true;
    (this.options.source as unknown as FakeNode).disconnect(this.analyserNode);
  }

  static live(): FakeAnalyser[] {
    return FakeAnalyser.made.filter((a) => !a.destroyed);
  }
}
