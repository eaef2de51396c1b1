// Short texts of the card: times, counts and the names of untitled tracks.

/** Minutes and two-digit seconds ("3:07"); empty for 0 or an unusable time. */
export function formatTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return "";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

/** A count as the number, or from 1000 on as thousands with one decimal ("1.1K", "2K"). */
export function formatCount(count: number): string {
  if (count < 1000) return String(count);
  // Rounding in whole hundreds avoids the binary surprises of toFixed (1050 → "1.1K").
  const tenths = Math.round(count / 100);
  const text = (tenths / 10).toFixed(1).replace(/\.0$/, "");
  return text + "K";
}

/** The card's name for a track without title or artist. */
export function cardFallbackTitle(trackId: string): string {
  return "Track " + trackId.slice(-6);
}

/** The track list's name for a track without title. */
export function listFallbackTitle(trackId: string): string {
  return "Track " + trackId.slice(-5);
}

/** The line under the download bar: "⬇ 42%" while it runs, "✓" when complete. */
export function downloadLabel(progress: number): string {
  return progress >= 100 ? "✓" : `⬇ ${Math.round(progress)}%`;
}
