// The media output: the audio element that plays, its standby twin (which loads the next
// track ahead so the change has no gap) and the video element for video files on disk.
//
// It owns what the elements hold. Invariant: the playing element holds the active slide's
// track, or nothing (`heldId`). Whoever changes the active slide clears the output before
// anything else, so a click on the record never resumes the previous track, and ends and
// errors are passed on only for the track held: a late event of an earlier track never moves
// the feed. Every start of the element goes through `start`, which wakes the shared audio
// context and gives back the volume a cut fade left behind. The one other start is the standby
// element's silent start just before the end (`trackHandover.ts`): at volume 0, never muted,
// not heard and not speaking for any track until `takeStandby` makes it the playing element.
//
// An element that stops close to its end without reporting it (see endRules) is taken as
// ended: a look every END_STILL_MS from the first time update near the end.
//
// A click replaces the playing track: the emptying of the element that played tears down its
// media pipeline on the page's thread (4-10 ms), so when a spare element is free it takes the
// playing role instead, and the old element, paused at once, is emptied RETIRE_AFTER_MS later,
// once the new track has started.
//
// Sources change only through `setSource`, which never tears down a source still starting
// (see sourceSettling): while an element waits, its events speak for no track and a start
// asked for happens on the new source.
import { objectUrlSource, openThen, type ElementSource, type OpenBlob } from "./blobSources";
import { END_STILL_MS, nearEnd, stoppedAtEnd } from "./endRules";
import { fadeInVolumes } from "./feedRules";
import { loggableSource } from "./loggableSource";
import { freshAttempt, shouldRetry, type SourceAttempt } from "./mediaRetry";
import { createSourceSettling } from "./sourceSettling";
import { createTrackHandover } from "./trackHandover";
import type { PlayerStore } from "./store";

export interface MediaOutputOptions {
  store: PlayerStore;
  audio: HTMLAudioElement;
  standbyAudio?: HTMLAudioElement;
  /** An empty element a new track loads into while the one that played is emptied later. */
  spareAudio?: HTMLAudioElement;
  video: HTMLVideoElement;
  /** Resumes the shared audio context when it is not running. */
  resumeAudioContext(): void;
  /** The held track played to its end. */
  onEnded(trackId: string): void;
  /** The held track cannot be played (after the retries of a flaky source). */
  onFailed(trackId: string): void;
  /** The held track is heard: the element reports it plays. */
  onStarted(trackId: string): void;
  /** The playing audio element moved on (the standby element may load the next track). */
  onTimeUpdate(): void;
  warn(...args: unknown[]): void;
  /** How a blob becomes the standby element's source (object URLs when not given). */
  openBlob?: OpenBlob;
}

type Held = { id: string; element: "audio" | "video" };

/** How long a replaced element waits, paused, before it is emptied (the new track has started). */
export const RETIRE_AFTER_MS = 1000;

const isNotAllowed = (error: unknown) => (error as { name?: string } | null)?.name === "NotAllowedError";

function finite(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

export function createMediaOutput(options: MediaOutputOptions) {
  const { store, video } = options;
  let audio = options.audio;
  let standby = options.standbyAudio ?? null;
  // Empty and free for the next replaced track; null while the element that played last waits
  // to be emptied (`retired`, with the source it still holds).
  let spare = options.spareAudio ?? null;
  let retired: { element: HTMLAudioElement; source: ElementSource | null; timer: ReturnType<typeof setTimeout> } | null = null;
  const openBlob = options.openBlob ?? objectUrlSource;
  // The track the standby element holds; its source is null while the blob is being opened.
  let standbyFor: { id: string; source: ElementSource | null } | null = null;
  // The standby source's retries: a blob that fails to load (see mediaRetry) is given again,
  // so the next track still takes over without a gap.
  let standbyAttempt: SourceAttempt = freshAttempt();
  // Starts the standby element at volume 0 just before the playing one ends (no gap).
  const handover = createTrackHandover();
  let held: Held | null = null;
  let ownedSource: ElementSource | null = null; // on the audio element, released when replaced
  let attempt: SourceAttempt = freshAttempt();
  let fade: ReturnType<typeof setInterval> | null = null;
  // The look for a stop near the end of the held track, and the held track whose end was
  // passed on (once per track, whichever of the element and the look saw it first).
  let endLook: ReturnType<typeof setTimeout> | null = null;
  let endPassed: Held | null = null;
  // Starts the held track asked for while its element waited for its source (with a fade-in).
  const startsWanted = new Map<HTMLMediaElement, { fadeIn: boolean }>();
  const sources = createSourceSettling((element, source) => {
    const wanted = startsWanted.get(element);
    startsWanted.delete(element);
    if (wanted && source !== null && element === heldElement()) start(wanted.fadeIn);
  });
  const cleanups: (() => void)[] = [];
  const state = () => store.get();

  function listen(target: EventTarget, type: string, handler: () => void) {
    target.addEventListener(type, handler);
    cleanups.push(() => target.removeEventListener(type, handler));
  }

  function stopFade() {
    if (fade) clearInterval(fade);
    fade = null;
  }

  function stopEndLook() {
    if (endLook) clearTimeout(endLook);
    endLook = null;
  }

  function passEnd() {
    stopEndLook();
    if (!held || endPassed === held) return;
    endPassed = held;
    options.onEnded(held.id);
  }

  /** Near its end, looks again after END_STILL_MS whether the element still moves. */
  function watchEnd(element: HTMLMediaElement) {
    if (endLook || !nearEnd(element.currentTime, element.duration)) return;
    const holding = held;
    const time = element.currentTime;
    endLook = setTimeout(() => {
      endLook = null;
      if (held !== holding || heldElement() !== element || settling(element)) return;
      const look = {
        wanted: state().playing,
        currentTime: element.currentTime,
        duration: element.duration,
        paused: element.paused,
        moved: element.currentTime > time,
      };
      if (stoppedAtEnd(look)) {
        options.warn("[Audio] the track stopped short of its end without ending; moving on");
        passEnd();
      } else if (look.wanted && !look.paused) {
        watchEnd(element);
      }
    }, END_STILL_MS);
  }

  function setSource(element: HTMLMediaElement, source: string | null) {
    startsWanted.delete(element);
    sources.set(element, source);
  }

  function empty(element: HTMLMediaElement) {
    setSource(element, null);
  }

  const settling = (element: HTMLMediaElement) => sources.settling(element);

  function releaseOwnedSource() {
    ownedSource?.release();
    ownedSource = null;
  }

  /**
   * The playing element comes first in the page, where automation looks for it: the others
   * that precede it move behind it (the playing one itself is never moved).
   */
  function putPlayingFirst() {
    for (const other of [standby, spare, retired?.element]) {
      if (other && other.parentNode && other.parentNode === audio.parentNode && other.compareDocumentPosition(audio) & Node.DOCUMENT_POSITION_FOLLOWING) {
        audio.after(other);
      }
    }
  }

  /** Empties the replaced element and makes it the spare again. */
  function finishRetired() {
    if (!retired) return;
    clearTimeout(retired.timer);
    empty(retired.element);
    retired.source?.release();
    spare = retired.element;
    retired = null;
  }

  /**
   * Gives the playing role to the free spare element: the element that played pauses now and
   * is emptied later, with its source. False when no spare is free or nothing plays.
   */
  function retireAudio(): boolean {
    if (!spare || audio.getAttribute("src") === null) return false;
    const old = audio;
    old.pause();
    retired = { element: old, source: ownedSource, timer: setTimeout(finishRetired, RETIRE_AFTER_MS) };
    ownedSource = null;
    audio = spare;
    spare = null;
    putPlayingFirst();
    return true;
  }

  function clearStandby() {
    if (!standby || !standbyFor) return;
    handover.cancel();
    empty(standby);
    standbyFor.source?.release();
    standbyFor = null;
  }

  const holdsAudio = () => held?.element === "audio";
  const holdsVideo = () => held?.element === "video" && state().videoElementMode;

  function failed(element: HTMLMediaElement) {
    if (!held) return; // an empty or unlock source: nothing was skipped
    const source = element.getAttribute("src") ?? "";
    const code = element.error?.code;
    if (shouldRetry(code, attempt)) {
      attempt.retries += 1;
      setSource(element, source);
      if (state().playing) start();
      return;
    }
    options.warn("[Audio] onerror code:", code, "src:", loggableSource(source));
    options.onFailed(held.id);
  }

  function bindAudio(element: HTMLAudioElement) {
    element.preload = "auto";
    element.crossOrigin = "anonymous";
    // Only the playing element speaks for the track; the standby one just loads.
    const speaks = () => element === audio && holdsAudio() && !settling(element);
    listen(element, "timeupdate", () => {
      if (!speaks()) return;
      store.set({ currentTime: element.currentTime });
      watchEnd(element);
      options.onTimeUpdate();
      handover.watch(element, standbyFor?.source && standby && !settling(standby) ? standby : null);
    });
    listen(element, "pause", () => element === audio && handover.paused(element));
    listen(element, "durationchange", () => speaks() && store.set({ duration: finite(element.duration) }));
    listen(element, "loadedmetadata", () => {
      if (settling(element)) return;
      if (element !== audio) {
        if (element === standby) standbyAttempt.metadataLoaded = true;
        return;
      }
      attempt.metadataLoaded = true;
      if (speaks()) store.set({ duration: finite(element.duration) });
    });
    listen(element, "ended", () => speaks() && passEnd());
    listen(element, "error", () => {
      // The spare and a replaced element hold no track: their errors concern nothing.
      if (settling(element) || (element !== audio && element !== standby)) return;
      if (element === audio) {
        if (holdsAudio()) failed(element);
      } else if (standbyFor?.source && shouldRetry(element.error?.code, standbyAttempt)) {
        standbyAttempt.retries += 1;
        setSource(element, standbyFor.source.url);
      } else {
        clearStandby(); // not taken; the track loads the usual way when its turn comes
      }
    });
    // The player mutes by volume, never through `muted`. The media pipeline can report a
    // muted stream on its own (seen when the standby element takes over), which silences the
    // track and hides it from the desktop's sound menu: the element is unmuted again.
    listen(element, "volumechange", () => {
      if (element.muted) element.muted = false;
    });
    listen(element, "playing", () => {
      if (!speaks()) return;
      store.set({ needsTap: false });
      options.onStarted(held!.id);
    });
  }

  function bindVideo() {
    const speaks = () => holdsVideo() && !settling(video);
    video.playsInline = true;
    video.crossOrigin = "anonymous";
    listen(video, "timeupdate", () => {
      if (!speaks()) return;
      store.set({ currentTime: video.currentTime });
      watchEnd(video);
    });
    listen(video, "durationchange", () => speaks() && store.set({ duration: finite(video.duration) }));
    listen(video, "loadedmetadata", () => {
      if (settling(video)) return;
      attempt.metadataLoaded = true;
      if (speaks()) store.set({ duration: finite(video.duration) });
    });
    listen(video, "ended", () => speaks() && passEnd());
    listen(video, "error", () => speaks() && video.getAttribute("src") && failed(video));
    listen(video, "playing", () => {
      if (!speaks()) return;
      store.set({ needsTap: false });
      options.onStarted(held!.id);
    });
  }

  /** The element that holds the track, if any. */
  function heldElement(): HTMLMediaElement | null {
    if (!held) return null;
    return held.element === "video" ? video : audio;
  }

  /**
   * Starts the held element. Every path that starts it (the run, the record, media keys, the
   * tap prompt) comes here: the shared audio context is woken, and unless a fade-in runs the
   * element plays at the chosen volume. With `fadeIn` it starts silent and rises over 3 s.
   */
  function start(fadeIn = false) {
    const element = heldElement();
    if (!element) return;
    if (settling(element)) {
      startsWanted.set(element, { fadeIn: fadeIn || startsWanted.get(element)?.fadeIn === true });
      return;
    }
    if (element === audio) options.resumeAudioContext();
    element.muted = false;
    if (fadeIn) {
      stopFade();
      element.volume = 0;
    } else if (!fade) {
      element.volume = state().volume;
    }
    const playing = element.play();
    if (!playing) return;
    const holding = held;
    playing.then(
      () => {
        store.set({ needsTap: false });
        if (fadeIn && held === holding) runFade(element);
      },
      (error: unknown) => {
        // A refused start never leaves the element silent under a full slider.
        if (fadeIn && held === holding) element.volume = state().volume;
        if (isNotAllowed(error)) store.set({ needsTap: true });
      },
    );
  }

  function runFade(element: HTMLMediaElement) {
    const steps = fadeInVolumes(state().volume);
    let step = 0;
    stopFade();
    fade = setInterval(() => {
      if (step >= steps.length) return stopFade();
      element.volume = steps[step++];
    }, 50);
  }

  bindAudio(audio);
  if (standby) bindAudio(standby);
  if (spare) bindAudio(spare);
  bindVideo();
  store.set({ audioElement: audio });

  return {
    /** The track the output holds, or null. */
    get heldId(): string | null {
      return held?.id ?? null;
    },

    /** The element holding this track while it still starts (no metadata yet), else null. */
    startingElement(trackId: string): HTMLMediaElement | null {
      const element = heldElement();
      return held?.id === trackId && element && !element.error && element.readyState < 1 ? element : null;
    },

    /** Empties every element: nothing plays and nothing of an earlier track can answer. */
    clear() {
      stopFade();
      handover.cancel();
      stopEndLook();
      held = null;
      if (!retireAudio()) {
        empty(audio);
        releaseOwnedSource();
      }
      if (video.getAttribute("src") || state().videoElementMode) empty(video);
      store.set({ audioElement: audio, audioSrc: "", videoElementMode: false });
    },

    /** A silent sound played inside a gesture unlocks later sound; it is no track. */
    unlock(silentSource: string) {
      if (audio.getAttribute("src") || settling(audio)) return;
      audio.src = silentSource;
      audio.play()?.catch(() => {});
    },

    /** Loads a track's source into the audio element (an owned source is released later). */
    loadAudio(trackId: string, source: string, owned: ElementSource | null) {
      releaseOwnedSource();
      ownedSource = owned;
      stopEndLook();
      held = { id: trackId, element: "audio" };
      attempt = freshAttempt();
      setSource(audio, source);
      store.set({ audioElement: audio, audioSrc: source, currentTime: 0, duration: 0 });
    },

    /** Makes the standby element the playing one when it holds this track; false otherwise. */
    takeStandby(trackId: string): boolean {
      const source = standbyFor?.id === trackId ? standbyFor.source : null;
      if (!standby || !source || standby.error || settling(standby)) {
        return false;
      }
      // Already running from its silent start: no "playing" comes, the start is reported here.
      const running = handover.take(standby);
      const previous = audio;
      stopFade();
      empty(previous);
      releaseOwnedSource();
      audio = standby;
      standby = previous;
      ownedSource = source;
      standbyFor = null;
      stopEndLook();
      held = { id: trackId, element: "audio" };
      putPlayingFirst();
      attempt = { retries: 0, metadataLoaded: audio.readyState >= 1 };
      store.set({
        audioElement: audio,
        audioSrc: audio.getAttribute("src") ?? "",
        currentTime: finite(audio.currentTime),
        duration: finite(audio.duration),
      });
      if (running) {
        store.set({ needsTap: false });
        options.onStarted(trackId);
      }
      return true;
    },

    /** Loads the next track into the standby element (audio already in memory only). */
    prepareStandby(trackId: string | null, blob: Blob | undefined) {
      if (!standby || holdsVideo()) return;
      if (standbyFor && standbyFor.id === trackId) return;
      clearStandby();
      if (!trackId || !blob) return;
      const preparing: { id: string; source: ElementSource | null } = { id: trackId, source: null };
      standbyFor = preparing;
      standbyAttempt = freshAttempt();
      const load = (source: ElementSource) => {
        if (standbyFor !== preparing || !standby) return source.release();
        preparing.source = source;
        setSource(standby, source.url);
      };
      openThen(openBlob, blob, load);
    },

    /** Loads a video file into the video element (the audio element is emptied). */
    loadVideo(trackId: string, source: string) {
      stopEndLook();
      held = { id: trackId, element: "video" };
      attempt = freshAttempt();
      video.volume = state().volume;
      setSource(video, source);
      store.set({ videoElementMode: true, currentTime: 0, duration: 0 });
    },

    /** Marks a video slide before its address is known: the layer shows, the audio is empty. */
    enterVideoMode() {
      store.set({ videoElementMode: true, currentTime: 0, duration: 0 });
    },

    start,

    pause() {
      heldElement()?.pause();
      audio.pause();
    },

    /** Leaves the feed view: the audio pauses where it is, the video is emptied. */
    leaveFeedView() {
      audio.pause();
      if (held?.element === "video") held = null;
      if (video.getAttribute("src") || state().videoElementMode) empty(video);
      store.set({ videoElementMode: false });
    },

    setVolume(volume: number) {
      stopFade();
      audio.volume = volume;
      video.volume = volume;
    },

    /** Seeks the element that holds the track; false when it cannot seek yet. */
    seek(seconds: number): boolean {
      const element = heldElement() ?? audio;
      try {
        element.currentTime = seconds;
        return true;
      } catch {
        return false;
      }
    },

    /** The element that plays, for the tests of the page. */
    get audio() {
      return audio;
    },

    dispose() {
      stopFade();
      handover.dispose();
      stopEndLook();
      for (const cleanup of cleanups.splice(0)) cleanup();
      held = null;
      empty(audio);
      releaseOwnedSource();
      finishRetired();
      clearStandby();
      empty(video);
    },
  };
}

export type MediaOutput = ReturnType<typeof createMediaOutput>;
