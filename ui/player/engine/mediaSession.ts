// Keeps the system media session (media keys, the desktop's sound menu) in step with the feed.
import { mediaSessionMetadata } from "./feedRules";
import type { PlayerStore } from "./store";

export interface MediaSessionSyncOptions {
  session: MediaSession | null;
  store: PlayerStore;
  onPlay(): void;
  onPause(): void;
  onPrevious(): void;
  onNext(): void;
}

export function createMediaSessionSync(options: MediaSessionSyncOptions) {
  const { session, store } = options;
  let isVietnamese = false;
  let lastKey = "";

  function setHandler(action: MediaSessionAction, handler: MediaSessionActionHandler | null) {
    try {
      session?.setActionHandler(action, handler);
    } catch {
      // An action the platform does not offer.
    }
  }

  function sync() {
    if (!session) return;
    const { slides, activeIndex, playing } = store.get();
    const slide = slides[activeIndex];
    const key = [slide?.id, slide?.title, activeIndex, slides.length, playing, isVietnamese].join("|");
    if (key === lastKey) return;
    lastKey = key;
    if (slide && typeof MediaMetadata !== "undefined") {
      try {
        session.metadata = new MediaMetadata(mediaSessionMetadata(slide, isVietnamese));
      } catch {
        // A platform that refuses the artwork or metadata keeps the old one.
      }
    }
    setHandler("play", options.onPlay);
    setHandler("pause", options.onPause);
    setHandler("previoustrack", activeIndex > 0 ? options.onPrevious : null);
    setHandler("nexttrack", options.onNext);
    session.playbackState = playing ? "playing" : "paused";
  }

  const unsubscribe = store.subscribe(sync);
  sync();

  return {
    setLanguage(value: boolean) {
      isVietnamese = value;
      sync();
    },
    dispose() {
      unsubscribe();
      for (const action of ["play", "pause", "previoustrack", "nexttrack"] as MediaSessionAction[]) {
        setHandler(action, null);
      }
    },
  };
}
