// The audio cache: byte-bounded memory with pinned tracks, and the browser database with its
// own bound, a shared open request, and a failed open that is tried again.
import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it, vi } from "vitest";
import { AUDIO_DB_NAME, AUDIO_INDEX_KEY, AUDIO_STORE, createAudioCache, INDEX_WRITE_DELAY_MS } from "../../player/engine/audioCache";
import { createAudioSources } from "../../player/engine/audioSources";
import { BlobLru } from "../../player/engine/memoryLru";
import type { KeyValueStore } from "../../shared/storage";

const blob = (bytes: number) => new Blob([new Uint8Array(bytes)], { type: "audio/mpeg" });

function memoryStorage(): KeyValueStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

describe("memory level", () => {
  it("evicts the least recently used blobs past its byte bound", () => {
    const lru = new BlobLru(300);
    lru.put("a", blob(100));
    lru.put("b", blob(100));
    lru.put("c", blob(100));
    lru.get("a"); // a is now the most recent
    lru.put("d", blob(100));
    expect(lru.ids().sort()).toEqual(["a", "c", "d"]);
    expect(lru.totalBytes).toBe(300);
  });

  it("never evicts pinned tracks, even past the bound", () => {
    const lru = new BlobLru(150);
    lru.put("playing", blob(100));
    lru.pin(["playing", "next"]);
    lru.put("next", blob(100));
    lru.put("other", blob(10));
    expect(lru.ids().sort()).toEqual(["next", "playing"]);
  });

  it("replacing a blob counts its bytes once", () => {
    const lru = new BlobLru(1000);
    lru.put("a", blob(100));
    lru.put("a", blob(200));
    expect(lru.totalBytes).toBe(200);
  });
});

describe("database level", () => {
  it("keeps blobs across cache instances in the one store of the audio database", async () => {
    const indexedDB = new IDBFactory();
    const storage = memoryStorage();
    await createAudioCache({ indexedDB, storage }).putStored("t1", blob(10));
    const later = createAudioCache({ indexedDB, storage });
    expect((await later.getStored("t1"))?.size).toBe(10);
    expect(await later.getStored("missing")).toBeUndefined();
    const names = (await indexedDB.databases()).map((db) => db.name);
    expect(names).toEqual([AUDIO_DB_NAME]);
  });

  it("deletes the least recently used entries past its bound, sparing pinned ones", async () => {
    let clock = 0;
    const cache = createAudioCache({
      indexedDB: new IDBFactory(),
      storage: memoryStorage(),
      databaseLimitBytes: 250,
      now: () => ++clock,
    });
    cache.pin(["old"]);
    await cache.putStored("old", blob(100));
    await cache.putStored("mid", blob(100));
    await cache.getStored("old");
    await cache.putStored("new", blob(100));
    expect(await cache.getStored("mid")).toBeUndefined();
    expect(await cache.getStored("old")).toBeDefined();
    expect(await cache.getStored("new")).toBeDefined();
  });

  it("rebuilds a lost size index from the store, so old entries can still be evicted", async () => {
    const indexedDB = new IDBFactory();
    const storage = memoryStorage();
    await createAudioCache({ indexedDB, storage }).putStored("a", blob(100));
    storage.data.delete(AUDIO_INDEX_KEY);
    const cache = createAudioCache({ indexedDB, storage, databaseLimitBytes: 150 });
    await cache.putStored("b", blob(100));
    expect(await cache.getStored("a")).toBeUndefined();
    expect(JSON.parse(storage.data.get(AUDIO_INDEX_KEY)!)).toHaveProperty("b");
  });

  it("knows from its index which tracks the database cannot hold, once the database is open", async () => {
    const indexedDB = new IDBFactory();
    const storage = memoryStorage();
    await createAudioCache({ indexedDB, storage, databaseLimitBytes: 150 }).putStored("kept", blob(100));
    const cache = createAudioCache({ indexedDB, storage, databaseLimitBytes: 150 });
    // Before the database opens nothing is known: every track may be there.
    expect(["kept", "never"].map((id) => cache.mayHoldStored(id))).toEqual([true, true]);
    await cache.putStored("newer", blob(100)); // pushes "kept" out
    expect(["kept", "never", "newer"].map((id) => cache.mayHoldStored(id))).toEqual([false, false, true]);
  });

  it("downloads a track the database cannot hold without reading the database first", async () => {
    const cache = createAudioCache({ indexedDB: new IDBFactory(), storage: memoryStorage() });
    await cache.putStored("kept", blob(10));
    const calls: string[] = [];
    const sources = createAudioSources({ cache, fetch: async (url) => (calls.push(url), new Response(blob(20))) });
    const resolve = (id: string) => sources.resolve({ id, title: id, audioUrl: `http://127.0.0.1:9/${id}.mp3` }, { signal: new AbortController().signal, onProgress() {}, onDownloadStart() {} });
    const fresh = resolve("fresh");
    expect(calls).toEqual(["http://127.0.0.1:9/fresh.mp3"]); // asked for within the call
    expect((await fresh)?.toString()).toBe("[object Blob]");
    expect(((await resolve("kept")) as Blob).size).toBe(10);
    expect(calls).toHaveLength(1);
  });

  it("shares one open request and forgets a failed one", async () => {
    const real = new IDBFactory();
    let opens = 0;
    let failNext = true;
    const flaky = {
      open(name: string, version?: number) {
        opens++;
        if (failNext) {
          failNext = false;
          const request = {} as IDBOpenDBRequest;
          queueMicrotask(() => request.onerror?.(new Event("error")));
          return request;
        }
        return real.open(name, version);
      },
    } as unknown as IDBFactory;
    const cache = createAudioCache({ indexedDB: flaky, storage: memoryStorage() });
    expect(await cache.getStored("x")).toBeUndefined();
    await Promise.all([cache.putStored("x", blob(5)), cache.getStored("y")]);
    expect((await cache.getStored("x"))?.size).toBe(5);
    expect(opens).toBe(2);
  });

  it("works from memory only when there is no database", async () => {
    const cache = createAudioCache({ indexedDB: null, storage: memoryStorage() });
    await cache.putStored("x", blob(5));
    expect(await cache.getStored("x")).toBeUndefined();
    cache.putMemory("x", blob(5));
    expect(cache.getMemory("x")?.size).toBe(5);
  });

  it("creates the store on first open", async () => {
    const indexedDB = new IDBFactory();
    await createAudioCache({ indexedDB, storage: memoryStorage() }).getStored("x");
    const db = await new Promise<IDBDatabase>((resolve) => {
      const request = indexedDB.open(AUDIO_DB_NAME);
      request.onsuccess = () => resolve(request.result);
    });
    expect([...db.objectStoreNames]).toEqual([AUDIO_STORE]);
    expect(db.version).toBe(1);
    db.close();
  });
});

describe("a long session", () => {
  it("writes the size index at once for new entries, and a play's use only a little later", async () => {
    const storage = memoryStorage();
    let writes = 0;
    const counting = { ...storage, setItem: (key: string, value: string) => (writes++, storage.setItem(key, value)) };
    const cache = createAudioCache({ indexedDB: new IDBFactory(), storage: counting });
    await cache.getStored("none");
    const opened = writes;
    await cache.putStored("a", blob(10));
    expect(writes).toBe(opened + 1);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      for (let i = 0; i < 20; i++) await cache.getStored("a");
      expect(writes).toBe(opened + 1);
      vi.advanceTimersByTime(INDEX_WRITE_DELAY_MS);
      expect(writes).toBe(opened + 2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("walks a long feed into the database without pushing other audio out of memory", async () => {
    const indexedDB = new IDBFactory();
    const storage = memoryStorage();
    const seed = createAudioCache({ indexedDB, storage });
    const ids = ["1", "2", "3", "4", "5", "6"];
    for (const id of ids) await seed.putStored(id, blob(100));
    const cache = createAudioCache({ indexedDB, storage, memoryLimitBytes: 250 });
    cache.putMemory("playing", blob(100));
    const sources = createAudioSources({ cache, fetch: () => Promise.reject(new Error("offline")) });
    const tracks = ids.map((id) => ({ id, title: id, audioUrl: `http://127.0.0.1:9/${id}.mp3` }));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const walk = sources.walk(tracks, new AbortController().signal);
      for (let i = 0; i < 40; i++) await vi.advanceTimersByTimeAsync(500);
      await walk;
    } finally {
      vi.useRealTimers();
    }
    expect(cache.memoryIds()).toEqual(["playing", "1"]);
    expect(cache.memoryBytes()).toBeLessThanOrEqual(250);
  });
});
