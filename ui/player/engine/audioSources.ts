// Finding a playable blob for a track: the audio cache first, then the host (files on disk) or
// the network (web files, with progress). Also the quiet work ahead of the listener: preloading
// the next slides and the background walk over the whole feed.
import type { Track } from "../../shared/track";
import type { AudioCache } from "./audioCache";
import { downloadBlob, type Fetcher } from "./download";
import { isCacheableWebUrl, sourceKind } from "./sourceKind";

export interface AudioSourcesOptions {
  cache: AudioCache;
  fetch: Fetcher;
}

export interface ResolveOptions {
  signal: AbortSignal;
  /** Download progress of the playing track, 0..99; only called when the length is known. */
  onProgress(percent: number): void;
  /** A download from the network starts (progress is shown from 0). */
  onDownloadStart(): void;
}

export const PRELOAD_AHEAD = 2;
export const WALK_START_MS = 3000;
export const WALK_SKIP_MS = 200;
export const WALK_DOWNLOAD_MS = 2000;

const sleep = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener("abort", () => {
      clearTimeout(timer);
      resolve();
    });
  });

export function createAudioSources({ cache, fetch }: AudioSourcesOptions) {
  // Quiet downloads in flight by track id, so preload and the walk never fetch a file twice;
  // a track that becomes the playing one while its quiet download runs shows that progress.
  const inflight = new Map<string, { blob: Promise<Blob | null>; watchers: Set<(percent: number) => void> }>();

  /** `keep` puts the downloaded blob in memory: always, or only when it fits ("if-room"). */
  function quietDownload(track: Track, keep: "always" | "if-room" = "always"): Promise<Blob | null> {
    const running = inflight.get(track.id);
    if (running) return running.blob;
    const watchers = new Set<(percent: number) => void>();
    const onProgress = (percent: number) => watchers.forEach((watch) => watch(percent));
    const download = downloadBlob(track.audioUrl, { fetch, onProgress }).then((blob) => {
      if (blob) {
        if (keep === "always") cache.putMemory(track.id, blob);
        else cache.putMemoryIfRoom(track.id, blob);
        void cache.putStored(track.id, blob);
      }
      return blob;
    });
    inflight.set(track.id, { blob: download, watchers });
    void download.finally(() => inflight.delete(track.id));
    return download;
  }

  async function fromStore(track: Track): Promise<Blob | undefined> {
    const stored = await cache.getStored(track.id);
    if (stored) cache.putMemory(track.id, stored);
    return stored;
  }

  /** A file on disk, read through the host into memory. */
  async function fromHost(track: Track, signal: AbortSignal): Promise<Blob | null> {
    const remembered = cache.getMemory(track.id);
    if (remembered) return remembered;
    try {
      const response = await fetch(track.audioUrl, { signal });
      if (!response.ok) return null;
      const bytes = await response.arrayBuffer();
      if (bytes.byteLength === 0) return null;
      const blob = new Blob([bytes], { type: response.headers.get("content-type") || "audio/mpeg" });
      cache.putMemory(track.id, blob);
      return blob;
    } catch {
      return null;
    }
  }

  async function fromWeb(track: Track, options: ResolveOptions): Promise<Blob | null> {
    const remembered = cache.getMemory(track.id) ?? (cache.mayHoldStored(track.id) ? await fromStore(track) : undefined);
    if (remembered || options.signal.aborted) return remembered ?? null;
    if (!/^https?:/.test(track.audioUrl)) return null;
    const quiet = inflight.get(track.id);
    options.onDownloadStart();
    if (quiet) {
      quiet.watchers.add(options.onProgress);
      try {
        return await quiet.blob;
      } finally {
        quiet.watchers.delete(options.onProgress);
      }
    }
    const blob = await downloadBlob(track.audioUrl, { fetch, signal: options.signal, onProgress: options.onProgress });
    if (blob && !options.signal.aborted) {
      cache.putMemory(track.id, blob);
      void cache.putStored(track.id, blob);
    }
    return blob;
  }

  return {
    /**
     * The blob to play, null to stream the URL itself, or "silent" for a stored ("local:")
     * track whose blob is gone.
     */
    async resolve(track: Track, options: ResolveOptions): Promise<Blob | null | "silent"> {
      switch (sourceKind(track)) {
        case "stored":
          return (await cache.getStored(track.id)) ?? "silent";
        case "asset":
          return fromHost(track, options.signal);
        case "web":
          return fromWeb(track, options);
        default:
          return null;
      }
    },

    /** A streamed file is fetched once more in the background for the next time. */
    cacheStreamed(track: Track): void {
      if (isCacheableWebUrl(track.audioUrl)) void quietDownload(track);
    },

    /** Puts the next slides' audio into memory: from the database, else from the network. */
    preload(tracks: readonly Track[]): void {
      for (const track of tracks) {
        if (!isCacheableWebUrl(track.audioUrl) || cache.hasMemory(track.id)) continue;
        void fromStore(track).then((stored) => (stored ? undefined : quietDownload(track)));
      }
    },

    /**
     * Walks the feed one slide at a time, filling the database and, while it has room, memory:
     * 200 ms between slides already at hand, 2 s after each download. The walk never pushes
     * other audio out of memory, so a long feed does not churn the memory level. Stops when
     * `signal` aborts.
     */
    async walk(tracks: readonly Track[], signal: AbortSignal): Promise<void> {
      await sleep(WALK_START_MS, signal);
      for (const track of tracks) {
        if (signal.aborted) return;
        if (!isCacheableWebUrl(track.audioUrl)) continue;
        if (cache.hasMemory(track.id)) {
          await sleep(WALK_SKIP_MS, signal);
        } else if (await cache.hasStored(track.id)) {
          const stored = cache.memoryBytes() < cache.memoryLimit() ? await cache.getStored(track.id) : undefined;
          if (stored) cache.putMemoryIfRoom(track.id, stored);
          await sleep(WALK_SKIP_MS, signal);
        } else {
          if (signal.aborted) return;
          await quietDownload(track, "if-room");
          await sleep(WALK_DOWNLOAD_MS, signal);
        }
      }
    },
  };
}

export type AudioSources = ReturnType<typeof createAudioSources>;
