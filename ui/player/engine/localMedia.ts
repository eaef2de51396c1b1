// Media elements cannot load "asset" URLs; the host serves the same files (same scope checks)
// on a loopback address with a per-launch secret. This maps a stored asset URL to that address
// at the element only: nothing stored changes form.
import { invoke, isDesktopHost } from "../../shared/host/bridge";
import { createHeldBlobs, objectUrlSource, type OpenBlob } from "./blobSources";

const ASSET_PREFIXES = ["asset://localhost/", "https://asset.localhost/"];

/** The encoded path part of a host file URL, or null when it is not one. */
export function assetPathPart(url: string): string | null {
  const prefix = ASSET_PREFIXES.find((candidate) => url.startsWith(candidate));
  return prefix ? url.slice(prefix.length) : null;
}

/** The host media address for an asset URL, given the host's base ("http://127.0.0.1:p/s/"). */
export function mediaRouteUrl(assetUrl: string, base: string): string | null {
  const path = assetPathPart(assetUrl);
  if (path === null || !/^http:\/\/(127\.0\.0\.1|\[::1\]|localhost)(:\d+)?\//.test(base)) return null;
  return (base.endsWith("/") ? base : base + "/") + path;
}

let basePromise: Promise<string | null> | null = null;

/** The host's media base, asked once per page; null outside the host or on failure. */
export function localMediaBase(): Promise<string | null> {
  if (!isDesktopHost()) return Promise.resolve(null);
  basePromise ??= invoke<{ base?: unknown }>("local_media_base")
    .then((reply) => (typeof reply?.base === "string" ? reply.base : null))
    .catch(() => {
      basePromise = null;
      return null;
    });
  return basePromise;
}

/** What a media element should load for a host file URL (the URL itself when unmapped). */
export async function elementSourceFor(assetUrl: string): Promise<string> {
  const base = await localMediaBase();
  return (base && mediaRouteUrl(assetUrl, base)) || assetUrl;
}

let blobOpener: OpenBlob | null = null;

/** How the page's media elements load blobs: held by the host in the desktop host, else object URLs. */
export function pageBlobOpener(): OpenBlob {
  blobOpener ??= isDesktopHost()
    ? createHeldBlobs({ base: localMediaBase, fetch: (url, init) => fetch(url, init), warn: (...args) => console.warn(...args) })
    : objectUrlSource;
  return blobOpener;
}
