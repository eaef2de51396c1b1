// The spectrum analyser drawn in the strip: an AnalyserNode between the source and the output,
// read on each tick of the page's motion clock (shared/framePacer, the same frames as the
// record and the rings), grouped into semitone bands and painted as bars with a faint mirror
// below them on a transparent canvas. Loaded on demand by the first strip that needs it.
// It paints only when a bar moves (see drawPace.ts), so a paused or silent track costs a timer.
import { pageFramePacer } from "../../shared/framePacer";
import type { SpectrumSettings } from "./analyserSettings";
import { initialPace, pace, QUIET_CHECK_MS } from "./drawPace";
import { bandLevel, barGeometry, semitoneBands, type Band } from "./semitoneBands";
import type { GradientSpec } from "./trackGradient";

export interface SpectrumAnalyserOptions {
  audioCtx: AudioContext;
  /** The element's source node, or the element itself when making the node failed. */
  source: AudioNode | HTMLMediaElement;
  settings: Readonly<SpectrumSettings>;
}

export interface SpectrumAnalyser {
  registerGradient(name: string, gradient: GradientSpec): void;
  setGradient(name: string): void;
  destroy(): void;
}

export type SpectrumAnalyserClass = new (container: HTMLElement, options: SpectrumAnalyserOptions) => SpectrumAnalyser;

function isAudioNode(source: AudioNode | HTMLMediaElement): source is AudioNode {
  return typeof (source as AudioNode).connect === "function";
}

// One analysis node per context, reused by every strip: the web view does not give back the
// memory of analysis nodes made and dropped track after track (about half a megabyte each).
const analysisNodes = new WeakMap<AudioContext, AnalyserNode>();

function sharedAnalysisNode(audioCtx: AudioContext): AnalyserNode {
  let node = analysisNodes.get(audioCtx);
  if (!node) {
    node = audioCtx.createAnalyser();
    node.connect(audioCtx.destination);
    analysisNodes.set(audioCtx, node);
  }
  return node;
}

export class CanvasSpectrumAnalyser implements SpectrumAnalyser {
  private readonly canvas: HTMLCanvasElement;
  private readonly painter: CanvasRenderingContext2D;
  private readonly input: AudioNode;
  private readonly analyser: AnalyserNode;
  private readonly bins: Uint8Array<ArrayBuffer>;
  private readonly binHz: number;
  private readonly bands: Band[];
  private readonly settings: Readonly<SpectrumSettings>;
  private readonly gradients = new Map<string, GradientSpec>();
  private readonly resizeObserver: ResizeObserver | null;
  private gradientName = "";
  private fill: CanvasGradient | null = null;
  private cancelTick: () => void = () => {};
  private timer: ReturnType<typeof setTimeout> | null = null;
  private paceState = initialPace();
  private destroyed = false;

  constructor(
    private readonly container: HTMLElement,
    { audioCtx, source, settings }: SpectrumAnalyserOptions,
  ) {
    this.settings = settings;
    this.canvas = document.createElement("canvas");
    const painter = this.canvas.getContext("2d");
    if (!painter) throw new Error("2D canvas is not available");
    this.painter = painter;

    this.input = isAudioNode(source) ? source : audioCtx.createMediaElementSource(source);
    this.analyser = sharedAnalysisNode(audioCtx);
    this.analyser.fftSize = settings.fftSize;
    this.analyser.smoothingTimeConstant = settings.smoothing;
    this.analyser.maxDecibels = settings.maxDecibels;
    this.analyser.minDecibels = settings.minDecibels;
    this.input.connect(this.analyser);

    this.bins = new Uint8Array(this.analyser.frequencyBinCount);
    this.binHz = audioCtx.sampleRate / settings.fftSize;
    this.bands = semitoneBands(settings.minFreq, settings.maxFreq, settings.bandsPerOctave);

    this.canvas.style.display = "block";
    this.canvas.style.width = "100%";
    this.canvas.style.height = "100%";
    container.appendChild(this.canvas);
    this.resize();
    this.resizeObserver = typeof ResizeObserver === "function" ? new ResizeObserver(() => this.resize()) : null;
    this.resizeObserver?.observe(container);
    this.cancelTick = pageFramePacer().next(this.look);
  }

  registerGradient(name: string, gradient: GradientSpec): void {
    this.gradients.set(name, gradient);
    if (name === this.gradientName) this.repaint();
  }

  setGradient(name: string): void {
    if (!this.gradients.has(name)) throw new Error(`unknown gradient ${name}`);
    this.gradientName = name;
    this.repaint();
  }

  /** The next look paints even when no bar moved (new colours or size). */
  private repaint(): void {
    this.fill = null;
    this.paceState = { ...this.paceState, painted: [] };
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.cancelTick();
    if (this.timer) clearTimeout(this.timer);
    this.resizeObserver?.disconnect();
    try {
      this.input.disconnect(this.analyser);
    } catch {
      // already disconnected by its owner
    }
    // The analysis node stays, unfed, for the next strip.
    this.canvas.remove();
  }

  private resize(): void {
    const ratio = window.devicePixelRatio || 1;
    this.canvas.width = Math.max(1, Math.round(this.container.clientWidth * ratio));
    this.canvas.height = Math.max(1, Math.round(this.container.clientHeight * ratio));
    this.repaint();
  }

  /** Vertical gradient over the bars' height, rebuilt only when the gradient or the size changes. */
  private barFill(barsHeight: number): CanvasGradient | null {
    if (this.fill) return this.fill;
    const gradient = this.gradients.get(this.gradientName);
    if (!gradient) return null;
    const fill = this.painter.createLinearGradient(0, 0, 0, barsHeight);
    for (const stop of gradient.colorStops) fill.addColorStop(stop.pos, stop.color);
    this.fill = fill;
    return fill;
  }

  /** One look at the analyser: paints when a bar moved, then waits for a tick or a timer. */
  private readonly look = (): void => {
    if (this.destroyed) return;
    this.timer = null;
    const { width, height } = this.canvas;
    const { barSpace, reflexRatio } = this.settings;
    const geometry = barGeometry(width, height, this.bands.length, barSpace, reflexRatio);
    this.analyser.getByteFrequencyData(this.bins);
    const heights = this.bands.map((band) => Math.round(bandLevel(this.bins, band, this.binHz) * geometry.barsHeight));
    const decision = pace(this.paceState, performance.now(), heights);
    this.paceState = decision.state;
    if (decision.paint) this.paint(geometry, heights);
    if (decision.next === "frame") this.cancelTick = pageFramePacer().next(this.look);
    else this.timer = setTimeout(this.look, QUIET_CHECK_MS);
  };

  private paint(geometry: ReturnType<typeof barGeometry>, heights: readonly number[]): void {
    const { width, height } = this.canvas;
    const { reflexAlpha, fillAlpha } = this.settings;
    const painter = this.painter;
    painter.clearRect(0, 0, width, height);
    const fill = this.barFill(geometry.barsHeight);
    if (!fill) return;
    painter.globalAlpha = fillAlpha;
    painter.fillStyle = fill;
    heights.forEach((barHeight, index) => {
      if (barHeight <= 0) return;
      painter.fillRect(index * geometry.slot + geometry.offset, geometry.barsHeight - barHeight, geometry.barWidth, barHeight);
    });
    if (geometry.reflexHeight > 0 && geometry.barsHeight > 0) this.drawReflection(geometry.barsHeight, geometry.reflexHeight, reflexAlpha);
    painter.globalAlpha = 1;
  }

  /** The bars' area, flipped and squeezed into the strip's lowest part, at low opacity. */
  private drawReflection(barsHeight: number, reflexHeight: number, alpha: number): void {
    const { width, height } = this.canvas;
    const painter = this.painter;
    painter.save();
    painter.globalAlpha = alpha;
    painter.translate(0, height);
    painter.scale(1, -reflexHeight / barsHeight);
    painter.drawImage(this.canvas, 0, 0, width, barsHeight, 0, 0, width, barsHeight);
    painter.restore();
  }
}
