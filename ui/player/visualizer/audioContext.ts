// The page's one shared AudioContext and the routing of the engine's audio element through it.
//
// A media element can be routed into an audio context only once, so its source node is made the
// first time and kept with the element for the rest of the page. From then on the element only
// sounds through the context: either through the spectrum analyser or straight to the output.
// Every failure here is swallowed: without audio processing the track still plays, only the
// spectrum strip stays empty.
//
// A running context renders audio all the time, silence included. Once every routed element has
// been paused for a few seconds (the listener paused, or left for a video), the context is
// suspended; the next play of a routed element, the engine's start and any gesture resume it.

type AudioContextClass = typeof AudioContext;

export const AUDIO_CTX_READY_EVENT = "audioCtxReady";

let shared: AudioContext | null = null;
const sourceNodes = new WeakMap<HTMLMediaElement, MediaElementAudioSourceNode>();
// Contexts whose silent keep-alive tone already runs (in practice the page's single one).
const keptAlive = new WeakSet<AudioContext>();
// The routed elements and the context each was routed into, watched for the idle suspension.
const routed = new Map<HTMLMediaElement, AudioContext>();
let idleTimer: ReturnType<typeof setTimeout> | null = null;

/** How long every routed element must stay paused before the context is suspended. */
export const SUSPEND_AFTER_PAUSE_MS = 3000;

function audioContextClass(): AudioContextClass | null {
  if (typeof window === "undefined") return null;
  const scope = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  return scope.AudioContext ?? scope.webkitAudioContext ?? null;
}

/** The shared context when one exists and is not closed; a closed one is forgotten. */
export function getSharedAudioContext(): AudioContext | null {
  if (shared && shared.state === "closed") shared = null;
  return shared;
}

/** The shared context, created when there is none; null without audio-context support. */
export function ensureSharedAudioContext(): AudioContext | null {
  const existing = getSharedAudioContext();
  if (existing) return existing;
  const Context = audioContextClass();
  if (!Context) return null;
  try {
    shared = new Context();
  } catch {
    shared = null;
  }
  return shared;
}

export function isSharedContextRunning(): boolean {
  return getSharedAudioContext()?.state === "running";
}

/**
 * A silent oscillator (gain 0) feeding the output keeps the context active between tracks, so
 * the next track does not start into a context the platform has put to sleep.
 */
function startKeepAlive(context: AudioContext): void {
  if (keptAlive.has(context)) return;
  keptAlive.add(context);
  try {
    const oscillator = context.createOscillator();
    const silence = context.createGain();
    silence.gain.value = 0;
    oscillator.connect(silence);
    silence.connect(context.destination);
    oscillator.start();
  } catch {
    // no keep-alive: the context may sleep, the engine resumes it on play
  }
}

function announceRunning(context: AudioContext): void {
  if (context.state !== "running") return;
  startKeepAlive(context);
  window.dispatchEvent(new Event(AUDIO_CTX_READY_EVENT));
}

function resumeThenAnnounce(context: AudioContext): void {
  try {
    context.resume().then(
      () => announceRunning(context),
      () => {},
    );
  } catch {
    // a context that will not resume leaves the strip empty
  }
}

/**
 * Called on every click and touch: creates the context when needed and gets it running inside
 * the user's gesture; once running, starts the keep-alive tone and raises "audioCtxReady".
 */
export function resumeVisualizerCtx(): void {
  try {
    const context = ensureSharedAudioContext();
    if (!context) return;
    if (context.state === "running") announceRunning(context);
    else resumeThenAnnounce(context);
  } catch {
    // swallowed: the page works without audio processing
  }
}

/** Called by the engine each time it starts the audio element: wakes an existing context. */
export function resumeIfSuspended(): void {
  const context = getSharedAudioContext();
  if (!context || context.state === "running") return;
  resumeThenAnnounce(context);
}

function suspendIfIdle(): void {
  idleTimer = null;
  const context = getSharedAudioContext();
  if (!context || context.state !== "running") return;
  if ([...routed].some(([element, routedInto]) => routedInto === context && !element.paused)) return;
  try {
    context.suspend().catch(() => {});
  } catch {
    // a context that will not suspend just keeps running
  }
}

function watchIdle(element: HTMLMediaElement, context: AudioContext): void {
  const known = routed.has(element);
  routed.set(element, context);
  if (known) return;
  element.addEventListener("pause", () => {
    if (idleTimer) clearTimeout(idleTimer);
    idleTimer = setTimeout(suspendIfIdle, SUSPEND_AFTER_PAUSE_MS);
  });
  element.addEventListener("play", () => {
    if (idleTimer) clearTimeout(idleTimer);
    idleTimer = null;
    resumeIfSuspended();
  });
}

/**
 * The element's source node (made the first time, reused afterwards), detached from whatever it
 * fed before so the analyser becomes its only listener. Null without a context or when the
 * platform refuses to route the element.
 */
export function takeSourceNode(element: HTMLMediaElement): MediaElementAudioSourceNode | null {
  const context = getSharedAudioContext();
  if (!context) return null;
  let node = sourceNodes.get(element);
  if (!node) {
    try {
      node = context.createMediaElementSource(element);
    } catch {
      return null;
    }
    sourceNodes.set(element, node);
    watchIdle(element, context);
  }
  try {
    node.disconnect();
  } catch {
    // nothing was connected
  }
  return node;
}

/** When the analyser goes, a routed element must still reach the speakers. */
export function connectStraightToOutput(element: HTMLMediaElement): void {
  const context = getSharedAudioContext();
  const node = sourceNodes.get(element);
  if (!context || !node) return;
  try {
    node.disconnect();
    node.connect(context.destination);
  } catch {
    // swallowed: nothing more can be done for this element
  }
}
