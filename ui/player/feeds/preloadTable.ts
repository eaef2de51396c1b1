// Video addresses fetched ahead into in-memory object addresses: at most 8, the oldest evicted
// first and its object address released (unless an element still shows it: then it is
// released once that element moves on).

export const PRELOAD_LIMIT = 8;

export interface PreloadTable {
  get(address: string): string | undefined;
  has(address: string): boolean;
  put(address: string, objectUrl: string): void;
  readonly size: number;
  /** The object address an element shows now (kept alive until it shows another). */
  showing(objectUrl: string | null): void;
}

export function createPreloadTable(release: (objectUrl: string) => void, limit = PRELOAD_LIMIT): PreloadTable {
  const entries = new Map<string, string>();
  const waiting = new Set<string>();
  let shown: string | null = null;

  const dispose = (objectUrl: string) => {
    if (objectUrl === shown) waiting.add(objectUrl);
    else release(objectUrl);
  };

  return {
    get: (address) => entries.get(address),
    has: (address) => entries.has(address),
    put(address, objectUrl) {
      const earlier = entries.get(address);
      if (earlier !== undefined) {
        entries.delete(address);
        if (earlier !== objectUrl) dispose(earlier);
      }
      while (entries.size >= limit) {
        const [oldest, oldestUrl] = entries.entries().next().value as [string, string];
        entries.delete(oldest);
        dispose(oldestUrl);
      }
      entries.set(address, objectUrl);
    },
    get size() {
      return entries.size;
    },
    showing(objectUrl) {
      const previous = shown;
      shown = objectUrl;
      if (previous !== null && previous !== objectUrl && waiting.delete(previous)) release(previous);
    },
  };
}
