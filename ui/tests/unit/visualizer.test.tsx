import { act, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SPECTRUM_SETTINGS } from "../../player/visualizer/analyserSettings";
import { setAnalyserLoader } from "../../player/visualizer/analyserLoader";
import {
  getSharedAudioContext,
  resumeIfSuspended,
  resumeVisualizerCtx,
  SUSPEND_AFTER_PAUSE_MS,
} from "../../player/visualizer/audioContext";
import { trackGradient } from "../../player/visualizer/trackGradient";
import { VisualizerStrip } from "../../player/visualizer/VisualizerStrip";
import { FakeAnalyser, FakeAudioContext, type FakeNode } from "../support/fakeAudio";

beforeEach(() => {
  vi.stubGlobal("AudioContext", FakeAudioContext);
  setAnalyserLoader(async () => FakeAnalyser);
});

afterEach(() => {
  // Closed contexts are forgotten, so the next test starts on a fresh one.
  FakeAudioContext.reset();
  FakeAnalyser.made = [];
  setAnalyserLoader(null);
  vi.unstubAllGlobals();
});

function context(): FakeAudioContext {
  const current = getSharedAudioContext();
  if (!current) throw new Error("no shared context");
  return current as unknown as FakeAudioContext;
}

function sourceOf(element: HTMLMediaElement): FakeNode {
  const entry = context().sources.find((s) => s.element === element);
  if (!entry) throw new Error("element not routed");
  return entry.node;
}

/** Lets pending loads and resumes settle. */
async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

async function startContext() {
  resumeVisualizerCtx();
  await settle();
  expect(context().state).toBe("running");
}

type Kind = "audio" | "video";

/** The screen's rule in miniature: only the active card of an audio slide shows the strip. */
function Feed({ kinds, active, audio, accent = "#4f46e5" }: { kinds: Kind[]; active: number; audio: HTMLAudioElement; accent?: string }) {
  return (
    <>
      {kinds.map((kind, index) => (
        <div key={index} data-slide-index={index}>
          {kind === "audio" && index === active ? <VisualizerStrip audio={audio} accent={accent} /> : null}
        </div>
      ))}
    </>
  );
}

describe("visualizer strip", () => {
  it("stays empty on a first start without a click, then fills once the context runs", async () => {
    const audio = document.createElement("audio");
    const { getByTestId } = render(<VisualizerStrip audio={audio} accent="#e11d48" />);
    await settle();
    expect(getSharedAudioContext()).toBeNull();
    expect(FakeAnalyser.made).toHaveLength(0);

    act(() => resumeVisualizerCtx());
    await waitFor(() => expect(FakeAnalyser.made).toHaveLength(1));
    const [analyser] = FakeAnalyser.made;
    expect(analyser.container).toBe(getByTestId("visualizer-strip"));
    expect(analyser.options.settings).toBe(SPECTRUM_SETTINGS);
    expect(analyser.options.audioCtx).toBe(getSharedAudioContext());
    expect(analyser.options.source).toBe(sourceOf(audio));
    expect(analyser.gradients.get("track")).toEqual(trackGradient("#e11d48"));
    expect(analyser.selected).toBe("track");

    // The keep-alive tone runs once: an oscillator into a silent gain into the output.
    resumeVisualizerCtx();
    await settle();
    const { oscillators, gains, destination } = context();
    expect(oscillators).toHaveLength(1);
    expect(oscillators[0].started).toBe(true);
    expect([...oscillators[0].outputs]).toEqual([gains[0]]);
    expect(gains[0].gain.value).toBe(0);
    expect([...gains[0].outputs]).toEqual([destination]);
  });

  it("stays empty when the context will not resume", async () => {
    FakeAudioContext.resumeAllowed = false;
    const ready = vi.fn();
    window.addEventListener("audioCtxReady", ready);
    render(<VisualizerStrip audio={document.createElement("audio")} accent="#4f46e5" />);
    resumeVisualizerCtx();
    await settle();
    window.removeEventListener("audioCtxReady", ready);
    expect(ready).not.toHaveBeenCalled();
    expect(FakeAnalyser.made).toHaveLength(0);
  });

  it("fills when the engine's play wakes an existing context", async () => {
    FakeAudioContext.resumeAllowed = false;
    resumeVisualizerCtx();
    await settle();
    render(<VisualizerStrip audio={document.createElement("audio")} accent="#4f46e5" />);
    await settle();
    expect(FakeAnalyser.made).toHaveLength(0);

    FakeAudioContext.resumeAllowed = true;
    act(() => resumeIfSuspended());
    await waitFor(() => expect(FakeAnalyser.live()).toHaveLength(1));
  });

  it("keeps one source node for the shared element when moving between audio slides", async () => {
    await startContext();
    const audio = document.createElement("audio");
    const play = vi.fn(async () => {});
    Object.defineProperty(audio, "paused", { value: false });
    audio.play = play;
    const { rerender } = render(<Feed kinds={["audio", "audio", "video"]} active={0} audio={audio} />);
    await waitFor(() => expect(FakeAnalyser.made).toHaveLength(1));

    rerender(<Feed kinds={["audio", "audio", "video"]} active={1} audio={audio} />);
    await waitFor(() => expect(FakeAnalyser.made).toHaveLength(2));
    const [first, second] = FakeAnalyser.made;
    expect(first.destroyed).toBe(true);
    expect(second.destroyed).toBe(false);
    expect(second.container.parentElement?.dataset.slideIndex).toBe("1");
    expect(context().sources).toHaveLength(1);
    // The node feeds only the new analyser: no second path to the output doubling the sound.
    expect([...sourceOf(audio).outputs]).toEqual([second.analyserNode]);
    expect(play).toHaveBeenCalledTimes(2);
  });

  it("destroys the analyser and reconnects the element to the output when a video slide becomes active", async () => {
    await startContext();
    const audio = document.createElement("audio");
    const { rerender } = render(<Feed kinds={["audio", "video"]} active={0} audio={audio} />);
    await waitFor(() => expect(FakeAnalyser.made).toHaveLength(1));

    rerender(<Feed kinds={["audio", "video"]} active={1} audio={audio} />);
    expect(FakeAnalyser.made[0].destroyed).toBe(true);
    expect(FakeAnalyser.live()).toHaveLength(0);
    expect([...sourceOf(audio).outputs]).toEqual([context().destination]);
  });

  it("lets the context sleep while the routed element stays paused, and wakes it when it plays", async () => {
    await startContext();
    const audio = document.createElement("audio");
    let paused = false;
    Object.defineProperty(audio, "paused", { get: () => paused });
    audio.play = vi.fn(async () => {});
    render(<VisualizerStrip audio={audio} accent="#4f46e5" />);
    await waitFor(() => expect(FakeAnalyser.made).toHaveLength(1));

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      paused = true;
      audio.dispatchEvent(new Event("pause"));
      vi.advanceTimersByTime(SUSPEND_AFTER_PAUSE_MS - 1);
      expect(context().state).toBe("running");
      // A pause between two tracks is followed by a play at once: nothing sleeps.
      paused = false;
      audio.dispatchEvent(new Event("play"));
      vi.advanceTimersByTime(SUSPEND_AFTER_PAUSE_MS);
      expect(context().state).toBe("running");
      paused = true;
      audio.dispatchEvent(new Event("pause"));
      vi.advanceTimersByTime(SUSPEND_AFTER_PAUSE_MS);
    } finally {
      vi.useRealTimers();
    }
    await settle();
    expect(context().state).toBe("suspended");
    paused = false;
    audio.dispatchEvent(new Event("play"));
    await settle();
    expect(context().state).toBe("running");
  });

  it("only swaps the gradient when the accent changes", async () => {
    await startContext();
    const audio = document.createElement("audio");
    const { rerender } = render(<VisualizerStrip audio={audio} accent="#4f46e5" />);
    await waitFor(() => expect(FakeAnalyser.made).toHaveLength(1));

    rerender(<VisualizerStrip audio={audio} accent="#16a34a" />);
    await settle();
    const [analyser] = FakeAnalyser.made;
    expect(FakeAnalyser.made).toHaveLength(1);
    expect(analyser.destroyed).toBe(false);
    expect(analyser.gradientCalls).toEqual(["track", "track"]);
    expect(analyser.gradients.get("track")).toEqual(trackGradient("#16a34a"));
    expect(analyser.selected).toBe("track");
  });

  it.each([
    ["the element changes", "change"],
    ["the strip goes", "unmount"],
  ])("drops an analyser that finishes loading after %s", async (_case, step) => {
    await startContext();
    let release: () => void = () => {};
    const loaded = new Promise<void>((resolve) => (release = resolve));
    setAnalyserLoader(async () => {
      await loaded;
      return FakeAnalyser;
    });
    const first = document.createElement("audio");
    const second = document.createElement("audio");
    const { rerender, unmount } = render(<VisualizerStrip audio={first} accent="#4f46e5" />);
    if (step === "change") rerender(<VisualizerStrip audio={second} accent="#4f46e5" />);
    else unmount();
    release();
    await settle();

    const expected = step === "change" ? [sourceOf(second)] : [];
    expect(FakeAnalyser.live().map((a) => a.options.source)).toEqual(expected);
  });
});
