// Binds the floating YouTube and Facebook players to the engine: which slide they play, the
// engine's "stop all videos" and "start Facebook with sound", and the hand-over at an end.
import { useEffect, useState } from "react";
import { usePlayerActions, usePlayerState, usePlayerVideoHooks } from "../engine/PlayerContext";
import { createStore, useStoreSlice, type Store } from "../../shared/store";
import type { PlayerActions, PlayerVideoHooks } from "../engine/types";
import { createFacebookController, type FacebookController } from "./facebookController";
import { knownSeconds, slideVideo } from "./slideVideo";
import { createYoutubeController, type YoutubeController } from "./youtubeController";

export interface EmbeddedPlayers {
  youtube: YoutubeController;
  facebook: FacebookController;
  /** The floating players cover the whole feed instead of the card's media area. */
  expanded: Store<{ expanded: boolean }>;
}

function createPlayers(actions: PlayerActions, hooks: PlayerVideoHooks): EmbeddedPlayers {
  // A video that ended by itself hands over to the next slide, whose music fades in.
  const onEnded = () => {
    hooks.requestFadeIn();
    actions.advance();
  };
  return {
    youtube: createYoutubeController({ messages: window, onEnded }),
    facebook: createFacebookController({ messages: window, onEnded }),
    expanded: createStore<{ expanded: boolean }>({ expanded: true }),
  };
}

function useActiveVideo() {
  const slide = usePlayerState((s) => s.slides[s.activeIndex]);
  const inFeed = usePlayerState((s) => s.view === "library");
  // Every advance or jump is a fresh activation, even to the same slide (a one-slide feed).
  const activation = usePlayerState((s) => s.activation);
  return { ...slideVideo(slide), trackId: slide?.id ?? "", durationSec: knownSeconds(slide?.durationSec), inFeed, activation };
}

function useYoutubeActivation({ youtube }: EmbeddedPlayers, video: ReturnType<typeof useActiveVideo>) {
  const generation = useStoreSlice(youtube.view, (v) => v.generation);
  const { youtubeId, trackId, durationSec, inFeed, activation } = video;
  useEffect(() => {
    if (!inFeed || !youtubeId) {
      // The next YouTube slide creates a new frame.
      if (youtube.view.get().frameVideoId !== null) youtube.stop();
      return;
    }
    youtube.activate({ youtubeId, trackId, durationSec, activation });
    return () => youtube.deactivate();
  }, [youtube, youtubeId, trackId, durationSec, inFeed, generation, activation]);
}

function useFacebookActivation({ facebook }: EmbeddedPlayers, video: ReturnType<typeof useActiveVideo>) {
  const generation = useStoreSlice(facebook.view, (v) => v.generation);
  const { facebookId, facebookIsReel, durationSec, inFeed, activation } = video;
  useEffect(() => {
    if (!inFeed || !facebookId) {
      facebook.leave();
      return;
    }
    facebook.activate({ facebookId, isReel: facebookIsReel, durationSec, activation });
    return () => facebook.deactivate();
  }, [facebook, facebookId, facebookIsReel, durationSec, inFeed, generation, activation]);
}

/** YouTube slides start expanded, Facebook slides inside the card. */
function useExpandedRule({ expanded }: EmbeddedPlayers, video: ReturnType<typeof useActiveVideo>) {
  const { youtubeId, facebookId } = video;
  useEffect(() => {
    expanded.set({ expanded: youtubeId !== null });
  }, [expanded, youtubeId, facebookId]);
}

export function useEmbeddedPlayers(): EmbeddedPlayers {
  const actions = usePlayerActions();
  const hooks = usePlayerVideoHooks();
  const [players] = useState(() => createPlayers(actions, hooks));
  const video = useActiveVideo();

  useEffect(() => {
    const { youtube, facebook } = players;
    const stopAll = () => {
      youtube.stop();
      facebook.stop();
    };
    const unregisterStop = hooks.onStopAllVideos(stopAll);
    const unregisterStart = hooks.onStartFacebookWithSound((slide) => {
      const { facebookId, facebookIsReel } = slideVideo(slide);
      if (facebookId) facebook.startWithSound({ facebookId, isReel: facebookIsReel });
    });
    return () => {
      unregisterStop();
      unregisterStart();
      youtube.deactivate();
      facebook.deactivate();
    };
  }, [players, hooks]);

  useExpandedRule(players, video);
  useYoutubeActivation(players, video);
  useFacebookActivation(players, video);
  return players;
}
