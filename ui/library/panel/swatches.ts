// The seven colours a user may give a channel of their own or a published playlist.
export const CHANNEL_SWATCHES: readonly string[] = [
  "#4f46e5",
  "#2563eb",
  "#7c3aed",
  "#0f766e",
  "#db2777",
  "#ea580c",
  "#16a34a",
];

export const DEFAULT_SWATCH = CHANNEL_SWATCHES[0];

export function isColour(value: unknown): value is string {
  return typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value);
}
