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
  /** Counts loads of the frame: a new count is a fresh frame even for the same address. */
  load: number;
}

export interface FacebookVideo {
  facebookId: string;
  isReel: boolean;
  durationSec: number;
  /** The engine's activation count: a new one plays the video from its start, even the same id. */
  activation?: number;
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
  const view = createStore<FacebookView>({ address: null, hidden: false, generation: 0, load: 0 });
  const timers = createTimerGroup();
  const removal = createTimerGroup();
  let videoId: string | null = null;
  let lastActivation: number | undefined;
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
    const fresh = video.activation !== undefined && lastActivation !== undefined && video.activation !== lastActivation;
    lastActivation = video.activation;
    if (video.facebookId !== videoId) {
      videoId = video.facebookId;
      view.set({ address: facebookPluginUrl(video.facebookId, video.isReel, true) });
    } else if (fresh) {
      // The same video again (a one-slide feed wrapping round, the same track next): the plugin
      // offers no command to start over, so the frame is loaded afresh.
      view.set((s) => ({ load: s.load + 1 }));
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
