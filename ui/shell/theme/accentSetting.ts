// The persisted accent choice: "zemora-music-accent" holds "0".."11"; absent means automatic.

export const ACCENT_KEY = "zemora-music-accent";

export function parseAccent(stored: string | null): number | null {
  if (stored === null || !/^\s*[+-]?\d+/.test(stored)) return null;
  const value = Number.parseInt(stored, 10);
  return value >= 0 && value <= 11 ? value : null;
}

export function readAccent(storage: Storage): number | null {
  return parseAccent(storage.getItem(ACCENT_KEY));
}

export function writeAccent(storage: Storage, index: number | null): void {
  try {
    if (index === null) storage.removeItem(ACCENT_KEY);
    else storage.setItem(ACCENT_KEY, String(index));
  } catch {
    // A full or refused storage only loses the setting.
  }
}
