// The length of a media file, read from its metadata by a detached audio element; never fails.

export const PROBE_LIMIT_MS = 4000;

export type MakeAudio = () => HTMLAudioElement;

/** Seconds (0 when unknown) once the metadata is read, on error, or after the limit. */
export function probeDuration(url: string, makeAudio: MakeAudio = () => new Audio(), limitMs = PROBE_LIMIT_MS): Promise<number> {
  return new Promise((resolve) => {
    const audio = makeAudio();
    const finish = (seconds: number) => {
      clearTimeout(timer);
      audio.onloadedmetadata = null;
      audio.onerror = null;
      audio.removeAttribute("src");
      resolve(seconds);
    };
    const timer = setTimeout(() => finish(0), limitMs);
    audio.preload = "metadata";
    audio.onloadedmetadata = () => finish(Number.isFinite(audio.duration) && audio.duration > 0 ? audio.duration : 0);
    audio.onerror = () => finish(0);
    audio.src = url;
  });
}
