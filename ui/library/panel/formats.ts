// Display formats of the library: track lengths and play or like counts.

/** Whole minutes, ":", two-digit seconds (205 → "3:25"); nothing for 0 or an unknown length. */
export function formatDuration(seconds: number | undefined | null): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds <= 0) return "";
  const whole = Math.floor(seconds);
  const minutes = Math.floor(whole / 60);
  return `${minutes}:${String(whole % 60).padStart(2, "0")}`;
}

/** Below 1000 the number itself; from 1000 thousands with one decimal and "k" (1250 → "1.3k"). */
export function formatCount(count: number): string {
  if (count < 1000) return String(count);
  return (count / 1000).toFixed(1) + "k";
}
