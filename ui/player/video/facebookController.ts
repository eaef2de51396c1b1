// The floating Facebook player: one plugin frame pointed at each Facebook slide in turn (muted
// when the feed starts it, with sound when a playlist starts on it), ended by the plugin's end
// message or the time limit, faded out and removed when a slide without Facebook video comes.
import { createStore, type Store } from "../../shared/store";
import { facebookPluginUrl } from "./embedAddresses";
import { isFacebookEndMessage } from "./facebookProtocol";
import { createTimerGroup } from "./timers";
import { FADE_MS, facebookTimeLimitMs } from "./timing";
import { isFacebookOrigin } from "./youtubeProtocol";

export interface FacebookView {
  /** The address the frame shows; null means no frame. */
  address: string | null;
  /** The frame fades out. */
  hidden: boolean;
  /** Counts stops and starts with sound: the active slide is activated afresh after each. */
  generation: number;
}

export interface FacebookVideo {
  facebookId: string;
  isReel: boolean;
  durationSec: number;
}

export interface FacebookControllerDeps {
  messages: Pick<Window, "addEventListener" | "removeEventListener">;
  onEnded(): void;
}

export interface FacebookController {
  view: Store<FacebookView>;
  attachFrame(frame: Pick<HTMLIFrameElement, "contentWindow"> | null): void;
  activate(video: FacebookVideo): void;
  /** The active slide has no Facebook video: fade out, then remove the frame. */
  leave(): void;
  deactivate(): void;
  stop(): void;
  startWithSound(video: Pick<FacebookVideo, "facebookId" | "isReel">): void;
}

export function createFacebookController(deps: FacebookControllerDeps): FacebookController {
  const view = createStore<FacebookView>({ address: null, hidden: false, generation: 0 });
  const timers = createTimerGroup();
  const removal = createTimerGroup();
  let videoId: string | null = null;
  let frame: Pick<HTMLIFrameElement, "contentWindow"> | null = null;
  let stopListening: (() => void) | null = null;

  function deactivate() {
    timers.cancelAll();
    stopListening?.();
    stopListening = null;
  }

  function activate(video: FacebookVideo) {
    deactivate();
    removal.cancelAll();
    if (video.facebookId !== videoId) {
      videoId = video.facebookId;
      view.set({ address: facebookPluginUrl(video.facebookId, video.isReel, true) });
    }
    view.set({ hidden: false });
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      view.set({ hidden: true });
      timers.after(FADE_MS, deps.onEnded);
    };
    timers.after(facebookTimeLimitMs(video.durationSec), end);
    const onMessage = (event: MessageEvent) => {
      // Only the player's own frame speaks for the video.
      if (!frame || event.source !== frame.contentWindow) return;
      if (isFacebookOrigin(event.origin) && isFacebookEndMessage(event.data)) end();
    };
    deps.messages.addEventListener("message", onMessage as EventListener);
    stopListening = () => deps.messages.removeEventListener("message", onMessage as EventListener);
  }

  function remove() {
    videoId = null;
    view.set({ address: null, hidden: false });
  }

  return {
    view,
    attachFrame(next) {
      frame = next;
    },
    activate,
    deactivate,
    leave() {
      deactivate();
      if (view.get().address === null) return;
      view.set({ hidden: true });
      removal.cancelAll();
      removal.after(FADE_MS, remove);
    },
    stop() {
      deactivate();
      removal.cancelAll();
      remove();
      view.set((s) => ({ generation: s.generation + 1 }));
    },
    startWithSound(video) {
      deactivate();
      removal.cancelAll();
      videoId = video.facebookId;
      view.set((s) => ({
        address: facebookPluginUrl(video.facebookId, video.isReel, false),
        hidden: false,
        generation: s.generation + 1,
      }));
    },
  };
}
