// Reads a web audio file in pieces, reporting progress when the answer announces its length.

export type Fetcher = (url: string, init?: RequestInit) => Promise<Response>;

export interface DownloadOptions {
  fetch: Fetcher;
  /** 0..99 while reading (only when the length is known), never 100: the caller decides that. */
  onProgress?: (percent: number) => void;
  signal?: AbortSignal;
}

/** Percent of a download, capped at 99 until the body is complete. */
export function progressPercent(received: number, length: number): number {
  return Math.min(99, Math.round((received / length) * 100));
}

/** The file as a blob, or null on a non-success answer, an error, an empty body or abort. */
export async function downloadBlob(url: string, options: DownloadOptions): Promise<Blob | null> {
  try {
    const response = await options.fetch(url, { signal: options.signal });
    if (!response.ok) return null;
    const type = response.headers.get("content-type") || "audio/mpeg";
    const length = Number(response.headers.get("content-length") ?? "");
    const reader = response.body?.getReader();
    if (!reader) {
      const blob = await response.blob();
      return blob.size > 0 ? new Blob([blob], { type }) : null;
    }
    const pieces: Uint8Array[] = [];
    let received = 0;
    for (;;) {
      if (options.signal?.aborted) {
        void reader.cancel().catch(() => {});
        return null;
      }
      const { done, value } = await reader.read();
      if (done) break;
      pieces.push(value);
      received += value.byteLength;
      if (length > 0) options.onProgress?.(progressPercent(received, length));
    }
    if (options.signal?.aborted || received === 0) return null;
    // A body shorter than announced is a truncated file: better played from the network than kept.
    if (length > 0 && received < length) return null;
    return new Blob(pieces as BlobPart[], { type });
  } catch {
    return null;
  }
}
