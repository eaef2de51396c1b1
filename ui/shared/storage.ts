// Small settings in the page's local storage. Reads tolerate anything (a missing, malformed or
// unreadable value counts as absent); writes ignore failures (full or refused storage).

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export function readText(storage: KeyValueStore, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** The parsed JSON value, or null when absent, malformed or unreadable. */
export function readJson(storage: KeyValueStore, key: string): unknown {
  const text = readText(storage, key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

export function writeText(storage: KeyValueStore, key: string, value: string): void {
  try {
    storage.setItem(key, value);
  } catch {
    // Only the setting is lost.
  }
}

export function writeJson(storage: KeyValueStore, key: string, value: unknown): void {
  writeText(storage, key, JSON.stringify(value));
}

export function removeKey(storage: KeyValueStore, key: string): void {
  try {
    storage.removeItem(key);
  } catch {
    // Only the setting is lost.
  }
}

/** A list of texts stored as a JSON array; anything else counts as empty. */
export function readIdList(storage: KeyValueStore, key: string): string[] {
  const value = readJson(storage, key);
  if (!Array.isArray(value)) return [];
  return value.filter((id): id is string => typeof id === "string");
}

/** The page's local storage, or a memory stand-in where the page may not use it. */
export function pageStorage(): KeyValueStore {
  try {
    if (typeof window !== "undefined" && window.localStorage) return window.localStorage;
  } catch {
    // Access itself can throw (storage disabled).
  }
  const memory = new Map<string, string>();
  return {
    getItem: (key) => memory.get(key) ?? null,
    setItem: (key, value) => void memory.set(key, value),
    removeItem: (key) => void memory.delete(key),
  };
}
