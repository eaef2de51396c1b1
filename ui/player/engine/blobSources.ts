// Where a media element loads audio the page holds as a Blob. In the desktop host the blob is
// handed to the host's loopback media route ("…/held/<key>") and loaded over HTTP; anywhere
// else, and when the hand-over fails, it is an object URL.
//
// Why not always an object URL: the desktop web view plays "blob:" sources through a media
// pipeline that can lock the page for good when a read at the blob's very end fails (its
// parser waits for the page's thread while that thread waits for the parser). HTTP sources
// go through another pipeline, and the host answers that read with an empty range.
import type { Fetcher } from "./download";

/** A loaded element's source and how to let it go once no element holds it. */
export interface ElementSource {
  url: string;
  release(): void;
}

/** Opens a blob for an element: at once (object URL) or once the host holds it. */
export type OpenBlob = (blob: Blob) => ElementSource | Promise<ElementSource>;

const HELD_SOURCE = /^http:\/\/(127\.0\.0\.1|\[::1\]|localhost)(:\d+)?\/[0-9a-f]{32,}\/held\/[a-z0-9]+$/;

/** Whether an element's source is audio from the page's memory (a blob, or one the host holds). */
export function isMemorySource(source: string): boolean {
  return source.startsWith("blob:") || HELD_SOURCE.test(source);
}

/** A source whose `release` lets go only once, however often it is called. */
function sourceReleasedOnce(url: string, letGo: () => void): ElementSource {
  let released = false;
  return {
    url,
    release() {
      if (released) return;
      released = true;
      letGo();
    },
  };
}

export function objectUrlSource(blob: Blob): ElementSource {
  const url = URL.createObjectURL(blob);
  return sourceReleasedOnce(url, () => URL.revokeObjectURL(url));
}

/**
 * Opens a blob and hands its source to `load`: within this call for an object URL (so a track
 * from memory starts before the screen redraws), once the host holds it otherwise.
 */
export function openThen(openBlob: OpenBlob, blob: Blob, load: (source: ElementSource) => void): void {
  const opened = openBlob(blob);
  if (opened instanceof Promise) void opened.then(load);
  else load(opened);
}

export interface HeldBlobOptions {
  /** The host's media base ("http://127.0.0.1:p/<secret>/"), or null outside the host. */
  base(): Promise<string | null>;
  fetch: Fetcher;
  warn(...args: unknown[]): void;
}

/** Opens blobs through the host's media route, falling back to object URLs. */
export function createHeldBlobs(options: HeldBlobOptions): OpenBlob {
  // Keys only need to differ within this page's life; the prefix keeps a reloaded page from
  // replacing what an earlier one still had (the host lets those go past its limit).
  const prefix = Math.random().toString(36).slice(2, 10);
  let count = 0;

  async function hold(blob: Blob): Promise<ElementSource> {
    const base = await options.base();
    if (!base) return objectUrlSource(blob);
    const url = `${base}held/${prefix}${(count++).toString(36)}`;
    try {
      const reply = await options.fetch(url, {
        method: "PUT",
        body: blob,
        headers: { "Content-Type": blob.type || "application/octet-stream" },
      });
      if (!reply.ok) throw new Error(`status ${reply.status}`);
    } catch (error) {
      options.warn("[Audio] the host could not hold a track; playing it from a blob", String(error));
      return objectUrlSource(blob);
    }
    return sourceReleasedOnce(url, () => void options.fetch(url, { method: "DELETE" }).catch(() => {}));
  }

  return hold;
}
