// The shorts feed's one YouTube frame: commands as the active item and the sound change, and
// the end reports of that frame.
import { commandMessage, isYoutubeEndReport, isYoutubeOrigin, listeningMessage } from "../video/youtubeProtocol";

export interface ShortsPlayer {
  attachFrame(frame: Pick<HTMLIFrameElement, "contentWindow"> | null): void;
  /** The frame finished loading. */
  frameLoaded(activeId: string | null, muted: boolean): void;
  /** The active item (or the list) changed. */
  show(activeId: string | null, muted: boolean): void;
  setMuted(muted: boolean): void;
  play(): void;
  /** Whether a window message is this frame's report of the video's end. */
  isEndReport(event: Pick<MessageEvent, "source" | "origin" | "data">): boolean;
}

export function createShortsPlayer(): ShortsPlayer {
  let frame: Pick<HTMLIFrameElement, "contentWindow"> | null = null;
  let ready = false;
  let shownId: string | null = null;

  function post(message: string) {
    try {
      frame?.contentWindow?.postMessage(message, "*");
    } catch {
      // The frame went away.
    }
  }

  const sound = (muted: boolean) => post(commandMessage(muted ? "mute" : "unMute"));

  function load(id: string) {
    shownId = id;
    post(commandMessage("loadVideoById", [id, 0]));
  }

  return {
    attachFrame(next) {
      if (next === frame) return;
      frame = next;
      ready = false;
      shownId = null;
    },
    frameLoaded(activeId, muted) {
      ready = true;
      post(listeningMessage(1));
      if (activeId) load(activeId);
      else post(commandMessage("playVideo"));
      sound(muted);
    },
    show(activeId, muted) {
      if (!ready || !activeId || activeId === shownId) return;
      load(activeId);
      sound(muted);
    },
    setMuted(muted) {
      if (ready) sound(muted);
    },
    play() {
      post(commandMessage("playVideo"));
    },
    isEndReport(event) {
      return frame !== null && event.source === frame.contentWindow && isYoutubeOrigin(event.origin) && isYoutubeEndReport(event.data);
    },
  };
}
