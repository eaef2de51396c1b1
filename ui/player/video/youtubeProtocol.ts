// The YouTube player's message protocol: what the page sends to the frame and how the frame's
// reports are read. Reports come from another origin, so everything is checked before use.

/** Error codes after which the video cannot play here: the slide is skipped. */
export const SKIPPING_ERROR_CODES: readonly number[] = [2, 5, 100, 101, 150, 153];

const YOUTUBE_HOSTS = ["youtube.com", "youtube-nocookie.com"];

function belongsTo(origin: string, hosts: readonly string[]): boolean {
  let url: URL;
  try {
    url = new URL(origin);
  } catch {
    return false;
  }
  if (url.protocol !== "https:" || url.port !== "") return false;
  return hosts.some((host) => url.hostname === host || url.hostname.endsWith("." + host));
}

/** A sender of the regular or the no-cookie YouTube domain (https, default port). */
export function isYoutubeOrigin(origin: string): boolean {
  return belongsTo(origin, YOUTUBE_HOSTS);
}

export function isFacebookOrigin(origin: string): boolean {
  return belongsTo(origin, ["facebook.com"]);
}

export function commandMessage(func: string, args: unknown[] = []): string {
  return JSON.stringify({ event: "command", func, args });
}

/** Asks the frame to report to this page; with an id, the poll form. */
export function listeningMessage(id?: string | number): string {
  return JSON.stringify(id === undefined ? { event: "listening" } : { event: "listening", id });
}

/** A frame message as an object: JSON text is parsed, objects are taken as they are. */
export function messageObject(data: unknown): Record<string, unknown> | null {
  let value = data;
  if (typeof data === "string") {
    try {
      value = JSON.parse(data);
    } catch {
      return null;
    }
  }
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

export interface YoutubeReading {
  /** The video ended, or cannot play. */
  end: boolean;
  /** The video is known to play. */
  started: boolean;
  /** A new known duration (restarts the time limit). */
  duration?: number;
  /** An error the player reported (logged; only some codes end the video). */
  errorCode?: unknown;
}

const NOTHING: YoutubeReading = { end: false, started: false };

const isState = (value: unknown, state: number) => value === state || value === String(state);

function readError(message: Record<string, unknown>): YoutubeReading {
  const code = message.info !== undefined ? message.info : message.data;
  const numeric = typeof code === "number" ? code : typeof code === "string" && code.trim() !== "" ? Number(code) : NaN;
  return { end: SKIPPING_ERROR_CODES.includes(numeric), started: false, errorCode: code };
}

/** The video a report speaks of, when it names one. */
function reportedVideoId(info: Record<string, unknown>): string | undefined {
  const data = info.videoData;
  if (data === null || typeof data !== "object") return undefined;
  const id = (data as Record<string, unknown>).video_id;
  return typeof id === "string" && id !== "" ? id : undefined;
}

function readInfoDelivery(info: Record<string, unknown>, knownDuration: number, videoId: string | undefined): YoutubeReading {
  // The frame is reused from video to video: an answer it sent about the video it held before
  // can arrive after the next one was loaded, and its end is not the new video's end.
  const reported = reportedVideoId(info);
  if (videoId !== undefined && reported !== undefined && reported !== videoId) return NOTHING;
  const reading: YoutubeReading = { end: false, started: false };
  if (isState(info.playerState, 0)) reading.end = true;
  if (isState(info.playerState, 1)) reading.started = true;
  let known = knownDuration;
  const duration = info.duration;
  if (typeof duration === "number" && Number.isFinite(duration) && duration > 0 && duration !== known) {
    reading.duration = duration;
    known = duration;
  }
  const time = info.currentTime;
  if (known > 0 && typeof time === "number" && Number.isFinite(time) && time >= known - 0.5) reading.end = true;
  return reading;
}

/** Reads one frame message against the duration known so far, for the video `videoId` when given. */
export function readYoutubeMessage(data: unknown, knownDuration: number, videoId?: string): YoutubeReading {
  const message = messageObject(data);
  if (!message) return NOTHING;
  switch (message.event) {
    case "onError":
      return readError(message);
    case "onStateChange":
      if (isState(message.info, 0)) return { end: true, started: false };
      if (isState(message.info, 1)) return { end: false, started: true };
      return NOTHING;
    case "infoDelivery": {
      const info = message.info;
      if (info === null || typeof info !== "object" || Array.isArray(info)) return NOTHING;
      return readInfoDelivery(info as Record<string, unknown>, knownDuration, videoId);
    }
    default:
      return NOTHING;
  }
}

/** The shorts feed moves on at the end a frame reports (state 0 either way). */
export function isYoutubeEndReport(data: unknown): boolean {
  const message = messageObject(data);
  if (!message) return false;
  if (message.event === "onStateChange") return isState(message.info, 0);
  if (message.event === "infoDelivery") {
    const info = message.info as Record<string, unknown> | null;
    return info !== null && typeof info === "object" && isState(info.playerState, 0);
  }
  return false;
}
