// The channel video feed's page-lifetime objects: one video element (moved from item to item),
// the address it shows, and the preload table of object addresses with the set of addresses
// being fetched.
import type { OpenBlob } from "../engine/blobSources";
import { pageBlobOpener } from "../engine/localMedia";
import { createSourceSettling } from "../engine/sourceSettling";
import { createPreloadTable, type PreloadTable } from "./preloadTable";

export interface ChannelVideoElementDeps {
  createVideo(): HTMLVideoElement;
  fetch(address: string): Promise<Response>;
  /** How a fetched clip becomes an element's source (see blobSources). */
  openBlob: OpenBlob;
}

export interface ChannelVideoElement {
  readonly video: HTMLVideoElement;
  readonly table: PreloadTable;
  /** The address the element shows, null after a close. */
  readonly address: string | null;
  /** Shows an address (its preloaded object address when there is one); the same again does nothing. */
  show(address: string): void;
  /** Sets the current source once more (a failed read of a blob source recovers this way). */
  reload(): void;
  /** Fetches an address into the table; failures are ignored. */
  preload(address: string): Promise<void>;
  /** The view closed: pause, clear the source, forget the address. */
  close(): void;
  /** True while a source still starting waits to be replaced (see sourceSettling). */
  readonly settling: boolean;
  /** Runs `task` once the element has its next source (dropped by a close). */
  afterSettled(task: () => void): void;
}

function setUpVideo(video: HTMLVideoElement): HTMLVideoElement {
  video.playsInline = true;
  video.setAttribute("playsinline", "");
  video.setAttribute("webkit-playsinline", "true");
  video.loop = false;
  video.preload = "auto";
  video.muted = true;
  video.dataset.kavunChannelVideo = "";
  Object.assign(video.style, { position: "absolute", inset: "0", width: "100%", height: "100%", objectFit: "cover" });
  return video;
}

export function createChannelVideoElement(deps: ChannelVideoElementDeps): ChannelVideoElement {
  const video = setUpVideo(deps.createVideo());
  // How each source in the table is let go, by its address.
  const releases = new Map<string, () => void>();
  const table = createPreloadTable((source) => {
    releases.get(source)?.();
    releases.delete(source);
  });
  const fetching = new Set<string>();
  let address: string | null = null;
  let afterSettled: (() => void)[] = [];
  const sources = createSourceSettling(() => {
    for (const task of afterSettled.splice(0)) task();
  });

  function setSource(source: string | null) {
    sources.set(video, source);
  }

  return {
    video,
    table,
    get address() {
      return address;
    },
    get settling() {
      return sources.settling(video);
    },
    afterSettled(task) {
      if (sources.settling(video)) afterSettled.push(task);
      else task();
    },
    show(next) {
      if (next === address) return;
      address = next;
      const objectUrl = table.get(next);
      table.showing(objectUrl ?? null);
      setSource(objectUrl ?? next);
    },
    reload() {
      const source = video.getAttribute("src");
      if (source) setSource(source);
    },
    async preload(next) {
      if (table.has(next) || fetching.has(next)) return;
      fetching.add(next);
      try {
        const response = await deps.fetch(next);
        if (!response.ok) return;
        const source = await deps.openBlob(await response.blob());
        releases.set(source.url, source.release);
        table.put(next, source.url);
      } catch {
        // Played from its address instead.
      } finally {
        fetching.delete(next);
      }
    },
    close() {
      afterSettled = [];
      video.pause();
      setSource(null);
      address = null;
      table.showing(null);
    },
  };
}

let pageElement: ChannelVideoElement | null = null;

/** The page's one instance, created on first use. */
export function channelVideoElement(): ChannelVideoElement {
  pageElement ??= createChannelVideoElement({
    createVideo: () => document.createElement("video"),
    fetch: (address) => fetch(address),
    openBlob: pageBlobOpener(),
  });
  return pageElement;
}
