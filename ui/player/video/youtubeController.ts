// The floating YouTube player: one frame, created with the first YouTube slide and reused by
// "loadVideoById" for the next ones; it watches each video's end (messages, or the time limit)
// and then fades out and hands over to the engine.
import { createStore, type Store } from "../../shared/store";
import { createTimerGroup } from "./timers";
import { FADE_MS, YOUTUBE_POLL_MS, YOUTUBE_START_MS, youtubeReportedLimitMs, youtubeTimeLimitMs } from "./timing";
import { commandMessage, isYoutubeOrigin, listeningMessage, readYoutubeMessage } from "./youtubeProtocol";

export interface YoutubeView {
  /** The id the frame was created with; null means no frame. */
  frameVideoId: string | null;
  /** The video is known to play (the cover goes). */
  started: boolean;
  /** The end was seen; the player fades out. */
  ending: boolean;
  /** Counts stops: the active slide is activated afresh after each. */
  generation: number;
}

export interface YoutubeActivation {
  youtubeId: string;
  trackId: string;
  durationSec: number;
  /** The engine's activation count: a new one plays the video from its start, even the same id. */
  activation?: number;
}

export interface YoutubeControllerDeps {
  /** Where the frame's messages arrive (the page's window). */
  messages: Pick<Window, "addEventListener" | "removeEventListener">;
  /** The video ended by itself: set the pending fade-in and advance. */
  onEnded(): void;
  warn?: (...args: unknown[]) => void;
}

export interface YoutubeController {
  view: Store<YoutubeView>;
  attachFrame(frame: Pick<HTMLIFrameElement, "contentWindow"> | null): void;
  frameLoaded(): void;
  activate(slide: YoutubeActivation): void;
  deactivate(): void;
  /** Stops the video and removes the frame (all embedded videos stop). */
  stop(): void;
  /** The user's click on the cover. */
  play(): void;
}

export function createYoutubeController(deps: YoutubeControllerDeps): YoutubeController {
  const view = createStore<YoutubeView>({ frameVideoId: null, started: false, ending: false, generation: 0 });
  const warn = deps.warn ?? ((...args: unknown[]) => console.warn(...args));
  const timers = createTimerGroup();
  let frame: Pick<HTMLIFrameElement, "contentWindow"> | null = null;
  let loadedId: string | null = null;
  let lastActivation: number | undefined;
  let stopListening: (() => void) | null = null;

  function post(message: string) {
    try {
      frame?.contentWindow?.postMessage(message, "*");
    } catch {
      // A frame that went away or refuses messages: nothing to tell it.
    }
  }

  function placeVideo(youtubeId: string, fresh: boolean) {
    if (view.get().frameVideoId === null) {
      view.set({ frameVideoId: youtubeId });
    } else if (loadedId !== youtubeId || fresh) {
      // A fresh activation of the video already loaded (a one-slide feed wrapping round, the
      // same track again) starts it over.
      loadedId = youtubeId;
      post(commandMessage("loadVideoById", [youtubeId, 0]));
    }
    loadedId ??= youtubeId;
  }

  function deactivate() {
    timers.cancelAll();
    stopListening?.();
    stopListening = null;
  }

  function activate(slide: YoutubeActivation) {
    deactivate();
    view.set({ started: false, ending: false });
    let ended = false;
    let known = slide.durationSec > 0 ? slide.durationSec : 0;
    const fresh = slide.activation !== undefined && lastActivation !== undefined && slide.activation !== lastActivation;
    lastActivation = slide.activation;
    placeVideo(slide.youtubeId, fresh);

    const end = () => {
      if (ended) return;
      ended = true;
      view.set({ ending: true });
      timers.after(FADE_MS, deps.onEnded);
    };
    let cancelLimit = timers.after(youtubeTimeLimitMs(known), end);

    timers.after(YOUTUBE_START_MS, () => {
      view.set({ started: true });
      post(commandMessage("playVideo"));
    });
    timers.every(YOUTUBE_POLL_MS, () => {
      post(listeningMessage(slide.trackId));
      post(commandMessage("getVideoData"));
    });

    const onMessage = (event: MessageEvent) => {
      // Only the player's own frame speaks for the video, not any YouTube page in the window.
      if (!isYoutubeOrigin(event.origin) || !frame || event.source !== frame.contentWindow) return;
      const reading = readYoutubeMessage(event.data, known, slide.youtubeId);
      if (reading.errorCode !== undefined) {
        warn("[YouTube Error] " + String(reading.errorCode) + " | videoId: " + slide.youtubeId);
      }
      if (reading.started) view.set({ started: true });
      if (reading.duration !== undefined) {
        known = reading.duration;
        cancelLimit();
        cancelLimit = timers.after(youtubeReportedLimitMs(known), end);
      }
      if (reading.end) end();
    };
    deps.messages.addEventListener("message", onMessage as EventListener);
    stopListening = () => deps.messages.removeEventListener("message", onMessage as EventListener);
  }

  return {
    view,
    attachFrame(next) {
      frame = next;
    },
    frameLoaded() {
      post(listeningMessage());
      // A video chosen while the frame was still loading was never heard: load it now.
      if (loadedId !== null && loadedId !== view.get().frameVideoId) {
        post(commandMessage("loadVideoById", [loadedId, 0]));
      }
      post(commandMessage("playVideo"));
    },
    activate,
    deactivate,
    stop() {
      deactivate();
      if (view.get().frameVideoId !== null) post(commandMessage("stopVideo"));
      loadedId = null;
      view.set((s) => ({ frameVideoId: null, started: false, ending: false, generation: s.generation + 1 }));
    },
    play() {
      post(commandMessage("playVideo"));
      view.set({ started: true });
    },
  };
}
