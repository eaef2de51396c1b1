// The persisted language: "zemora-music-language" holds "vi" or "en"; absent means English.

export const LANGUAGE_KEY = "zemora-music-language";

/** null when nothing is stored (the provider then keeps its English default). */
export function readLanguage(storage: Storage): boolean | null {
  const stored = storage.getItem(LANGUAGE_KEY);
  return stored === null ? null : stored === "vi";
}

export function writeLanguage(storage: Storage, isVietnamese: boolean): void {
  try {
    storage.setItem(LANGUAGE_KEY, isVietnamese ? "vi" : "en");
  } catch {
    // A full or refused storage only loses the setting.
  }
}
