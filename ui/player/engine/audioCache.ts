// Downloaded audio by track id, in two levels:
//  - memory: a byte-bounded LRU table (the playing track and the next two are pinned);
//  - the browser database "zemora-audio-v1", version 1, object store "blobs" (key: track id,
//    value: the audio blob), created on first open. Also bounded: the least recently used
//    entries are deleted past the limit, tracked by a small index in local storage
//    ("music_audio_index": id → [bytes, last use]) so the database keeps its one store. A new
//    entry or an eviction writes the index at once; a mere use is written a little later, with
//    the uses around it, rather than rewriting the whole index on every play.
// The database is opened once per page and the open request shared; a failed open is
// forgotten so the next use tries again. Database errors count as "not found" and are
// otherwise swallowed: without a database the cache works from memory only.
import { BlobLru } from "./memoryLru";
import { readJson, writeJson, type KeyValueStore } from "../../shared/storage";

export const AUDIO_DB_NAME = "zemora-audio-v1";
export const AUDIO_DB_VERSION = 1;
export const AUDIO_STORE = "blobs";
export const AUDIO_INDEX_KEY = "music_audio_index";
/** Enough for the playing track, the next two and a few recent ones; the database keeps the rest. */
export const MEMORY_LIMIT_BYTES = 32 * 1024 * 1024;
export const INDEX_WRITE_DELAY_MS = 5000;
export const DATABASE_LIMIT_BYTES = 2 * 1024 * 1024 * 1024;

export interface AudioCacheOptions {
  indexedDB: IDBFactory | null;
  storage: KeyValueStore;
  memoryLimitBytes?: number;
  databaseLimitBytes?: number;
  now?: () => number;
}

type Index = Record<string, [number, number]>;

function readIndex(storage: KeyValueStore): Index | null {
  const value = readJson(storage, AUDIO_INDEX_KEY);
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const index: Index = {};
  for (const [id, entry] of Object.entries(value as Record<string, unknown>)) {
    if (Array.isArray(entry) && typeof entry[0] === "number" && typeof entry[1] === "number") {
      index[id] = [entry[0], entry[1]];
    }
  }
  return index;
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("database request failed"));
  });
}

export function createAudioCache(options: AudioCacheOptions) {
  const memory = new BlobLru(options.memoryLimitBytes ?? MEMORY_LIMIT_BYTES);
  const databaseLimit = options.databaseLimitBytes ?? DATABASE_LIMIT_BYTES;
  const now = options.now ?? Date.now;
  let opening: Promise<IDBDatabase> | null = null;
  let index: Index | null = null;
  let pinned = new Set<string>();
  let indexWrite: ReturnType<typeof setTimeout> | null = null;

  function writeIndex(): void {
    if (indexWrite) clearTimeout(indexWrite);
    indexWrite = null;
    if (index) writeJson(options.storage, AUDIO_INDEX_KEY, index);
  }

  function writeIndexSoon(): void {
    indexWrite ??= setTimeout(writeIndex, INDEX_WRITE_DELAY_MS);
  }

  function open(): Promise<IDBDatabase> {
    if (opening) return opening;
    const factory = options.indexedDB;
    if (!factory) return Promise.reject(new Error("no browser database"));
    opening = new Promise<IDBDatabase>((resolve, reject) => {
      const request = factory.open(AUDIO_DB_NAME, AUDIO_DB_VERSION);
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(AUDIO_STORE)) request.result.createObjectStore(AUDIO_STORE);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error("database open failed"));
      request.onblocked = () => reject(new Error("database open blocked"));
    }).then(rebuildIndexIfLost);
    opening.catch(() => {
      opening = null;
    });
    return opening;
  }

  async function rebuildIndexIfLost(db: IDBDatabase): Promise<IDBDatabase> {
    index = readIndex(options.storage);
    if (index !== null) return db;
    const rebuilt: Index = {};
    await new Promise<void>((resolve) => {
      const cursorRequest = db.transaction(AUDIO_STORE, "readonly").objectStore(AUDIO_STORE).openCursor();
      cursorRequest.onsuccess = () => {
        const cursor = cursorRequest.result;
        if (!cursor) return resolve();
        const value = cursor.value as Blob | undefined;
        rebuilt[String(cursor.key)] = [value?.size ?? 0, 0];
        cursor.continue();
      };
      cursorRequest.onerror = () => resolve();
    });
    index = rebuilt;
    writeJson(options.storage, AUDIO_INDEX_KEY, index);
    return db;
  }

  function touch(id: string, bytes?: number): void {
    if (!index) return;
    const known = index[id];
    index[id] = [bytes ?? known?.[0] ?? 0, now()];
    if (!known || known[0] !== index[id][0]) writeIndex();
    else writeIndexSoon();
  }

  async function evictStored(db: IDBDatabase): Promise<void> {
    if (!index) return;
    let total = Object.values(index).reduce((sum, [bytes]) => sum + bytes, 0);
    if (total <= databaseLimit) return;
    const oldestFirst = Object.entries(index).sort((a, b) => a[1][1] - b[1][1]);
    const victims: string[] = [];
    for (const [id, [bytes]] of oldestFirst) {
      if (total <= databaseLimit) break;
      if (pinned.has(id)) continue;
      victims.push(id);
      total -= bytes;
    }
    const store = db.transaction(AUDIO_STORE, "readwrite").objectStore(AUDIO_STORE);
    await Promise.all(victims.map((id) => requestResult(store.delete(id)).catch(() => undefined)));
    for (const id of victims) delete index[id];
    writeIndex();
  }

  return {
    getMemory: (id: string): Blob | undefined => memory.get(id),
    hasMemory: (id: string): boolean => memory.has(id),
    putMemory: (id: string, blob: Blob): void => memory.put(id, blob),
    /** Keeps the blob in memory only when it fits without pushing another one out. */
    putMemoryIfRoom: (id: string, blob: Blob): void => {
      if (memory.has(id) || memory.totalBytes + blob.size <= memory.limit) memory.put(id, blob);
    },
    memoryBytes: (): number => memory.totalBytes,
    memoryLimit: (): number => memory.limit,
    memoryIds: (): string[] => memory.ids(),

    /** Ids that neither level evicts: the playing track and the next two. */
    pin(ids: Iterable<string>): void {
      pinned = new Set(ids);
      memory.pin(pinned);
    },

    async getStored(id: string): Promise<Blob | undefined> {
      try {
        const db = await open();
        const value = await requestResult(db.transaction(AUDIO_STORE, "readonly").objectStore(AUDIO_STORE).get(id));
        if (!(value instanceof Blob)) return undefined;
        touch(id, value.size);
        return value;
      } catch {
        return undefined;
      }
    },

    /**
     * False when the database surely lacks the id: its size index is read and has no entry for
     * it, so a track never stored goes to the network without a look into the database first.
     */
    mayHoldStored(id: string): boolean {
      return index === null || Object.hasOwn(index, id);
    },

    /** Whether the database holds the id, without reading its blob (false on any error). */
    async hasStored(id: string): Promise<boolean> {
      try {
        const db = await open();
        const key = await requestResult(db.transaction(AUDIO_STORE, "readonly").objectStore(AUDIO_STORE).getKey(id));
        return key !== undefined;
      } catch {
        return false;
      }
    },

    async putStored(id: string, blob: Blob): Promise<void> {
      try {
        const db = await open();
        await requestResult(db.transaction(AUDIO_STORE, "readwrite").objectStore(AUDIO_STORE).put(blob, id));
        touch(id, blob.size);
        await evictStored(db);
      } catch {
        // A full or missing database only costs a later download.
      }
    },
  };
}

export type AudioCache = ReturnType<typeof createAudioCache>;

/** A blob's length in whole seconds (rounded), or 0 when it cannot be read. */
export function measureBlobDuration(blob: Blob): Promise<number> {
  return new Promise((resolve) => {
    const url = URL.createObjectURL(blob);
    const probe = document.createElement("audio");
    const finish = (seconds: number) => {
      URL.revokeObjectURL(url);
      probe.removeAttribute("src");
      resolve(Number.isFinite(seconds) ? Math.round(seconds) : 0);
    };
    probe.preload = "metadata";
    probe.onloadedmetadata = () => finish(probe.duration);
    probe.onerror = () => finish(0);
    probe.src = url;
  });
}
