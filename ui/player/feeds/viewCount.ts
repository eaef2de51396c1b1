// View counts of trending videos: millions with one decimal, thousands rounded, else the
// number. Services send numbers or texts with separators ("1,234,567").

/** The count as a number: texts keep their digits only; anything else is 0. */
export function viewCountNumber(value: unknown): number {
  if (typeof value === "number") return Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
  if (typeof value === "string") {
    const digits = value.replace(/\D/g, "");
    return digits === "" ? 0 : Number(digits);
  }
  return 0;
}

/** "1.2M", "2K", "999"; empty for no views. */
export function formatViewCount(value: unknown): string {
  const count = viewCountNumber(value);
  if (count <= 0) return "";
  if (count >= 1_000_000) return (count / 1_000_000).toFixed(1) + "M";
  if (count >= 1000) return Math.round(count / 1000) + "K";
  return String(count);
}
