// The engine's one component: it creates the engine for the screen's lifetime, owns the audio
// element (hidden) and the local video element (drawn over the feed), and hands the store and
// actions to everything below it.
import { useEffect, useState, type ReactNode } from "react";
import { useZemoraAuth } from "../../auth/sessionContext";
import { loadCatalogueTracks } from "../../library/loaders";
import { communityService } from "../../api/clients";
import { useLanguage } from "../../shared/language/languageContext";
import { getSharedAudioContext, resumeVisualizerCtx } from "../visualizer/audioContext";
import { createAudioCache } from "./audioCache";
import { createPlayerEngine, type PlayerEngine as Engine } from "./engine";
import { elementSourceFor, pageBlobOpener } from "./localMedia";
import { LocalVideoLayer } from "./LocalVideoLayer";
import { PlayerContext, type PlayerHandle } from "./PlayerContext";
import { pageFramePacer } from "../../shared/framePacer";
import { pageStorage } from "../../shared/storage";
import { createStore } from "../../shared/store";
import { initialPlayerState } from "./store";

// The memory level of the audio cache outlives a remount of the screen.
let sharedCache: ReturnType<typeof createAudioCache> | null = null;

function audioCache() {
  sharedCache ??= createAudioCache({
    indexedDB: typeof indexedDB === "undefined" ? null : indexedDB,
    storage: pageStorage(),
  });
  return sharedCache;
}

function createElements() {
  const [audio, standbyAudio, spareAudio] = [0, 1, 2].map(() => {
    const element = document.createElement("audio");
    element.dataset.kavunAudio = "";
    element.hidden = true;
    return element;
  });
  const video = document.createElement("video");
  video.dataset.kavunVideo = "";
  return { audio, standbyAudio, spareAudio, video };
}

interface Instance extends PlayerHandle {
  engine: Engine;
  video: HTMLVideoElement;
  audio: HTMLAudioElement;
  standbyAudio: HTMLAudioElement;
  spareAudio: HTMLAudioElement;
}

function createInstance(): Instance {
  const store = createStore(initialPlayerState());
  const { audio, standbyAudio, spareAudio, video } = createElements();
  const engine = createPlayerEngine({
    store,
    audio,
    standbyAudio,
    spareAudio,
    video,
    storage: pageStorage(),
    cache: audioCache(),
    fetch: (url, init) => fetch(url, init),
    loadChannelTracks: loadCatalogueTracks,
    playlists: {
      listPlaylists: () => communityService.listPlaylists(),
      addTrackToPlaylist: (playlistId, track) => communityService.addTrackToPlaylist(playlistId, track),
      reportPlayed: (trackId) => communityService.reportTrackPlayed(trackId),
    },
    events: window,
    videoSource: elementSourceFor,
    openBlob: pageBlobOpener(),
    resumeAudioContext: resumeVisualizerCtx,
    holdMotion: (maxMs) => pageFramePacer().hold(maxMs),
    mediaSession: typeof navigator !== "undefined" && "mediaSession" in navigator ? navigator.mediaSession : null,
  });
  // The screen reads the store through the engine's gate (its redraws wait for a clicked track).
  return { store: engine.screenStore, actions: engine.actions, videoHooks: engine.videoHooks, engine, audio, standbyAudio, spareAudio, video };
}

interface AutomationWindow {
  __kavunPlayer?: PlayerHandle & { engine: Engine; audioContextState(): string };
}

export function PlayerEngine({ children }: { children: ReactNode }) {
  const [instance] = useState(createInstance);
  const { user } = useZemoraAuth();
  const { isVietnamese } = useLanguage();

  useEffect(() => {
    const { engine, audio, standbyAudio, spareAudio, store, actions, videoHooks } = instance;
    // The playing element first: automation finds it as the first audio element.
    document.body.append(audio, standbyAudio, spareAudio);
    engine.start();
    // Any click or touch may be the gesture that lets the audio context run.
    const unlock = () => resumeVisualizerCtx();
    window.addEventListener("click", unlock, true);
    window.addEventListener("touchstart", unlock, true);
    // Automated test sessions drive the player through its own operations.
    if (navigator.webdriver) {
      // The shared audio context's state tells a test whether a routed element can be heard.
      const audioContextState = () => getSharedAudioContext()?.state ?? "none";
      (window as AutomationWindow).__kavunPlayer = { store, actions, videoHooks, engine, audioContextState };
    }
    return () => {
      window.removeEventListener("click", unlock, true);
      window.removeEventListener("touchstart", unlock, true);
      engine.dispose();
      audio.remove();
      standbyAudio.remove();
      spareAudio.remove();
      delete (window as AutomationWindow).__kavunPlayer;
    };
  }, [instance]);

  const uid = user?.uid ?? null;
  useEffect(() => instance.engine.setUser(uid), [instance, uid]);
  useEffect(() => instance.engine.setLanguage(isVietnamese), [instance, isVietnamese]);

  return (
    <PlayerContext.Provider value={instance}>
      {children}
      <LocalVideoLayer video={instance.video} />
    </PlayerContext.Provider>
  );
}
