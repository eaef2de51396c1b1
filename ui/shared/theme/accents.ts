// The accent colour table shared by the accent picker, the library sidebar and the player cards.

export interface Accent {
  name: string;
  hex: string;
  r: number;
  g: number;
  b: number;
}

export const ACCENTS: readonly Accent[] = [
  { name: "Indigo", hex: "#4f46e5", r: 79, g: 70, b: 229 },
  { name: "Blue", hex: "#2563eb", r: 37, g: 99, b: 235 },
  { name: "Violet", hex: "#7c3aed", r: 124, g: 58, b: 237 },
  { name: "Teal", hex: "#0f766e", r: 15, g: 118, b: 110 },
  { name: "Navy", hex: "#1d4ed8", r: 29, g: 78, b: 216 },
  { name: "Rose", hex: "#e11d48", r: 225, g: 29, b: 72 },
  { name: "Orange", hex: "#ea580c", r: 234, g: 88, b: 12 },
  { name: "Green", hex: "#16a34a", r: 22, g: 163, b: 74 },
  { name: "Cyan", hex: "#0891b2", r: 8, g: 145, b: 178 },
  { name: "Fuchsia", hex: "#a21caf", r: 162, g: 28, b: 175 },
  { name: "Grape", hex: "#6d28d9", r: 109, g: 40, b: 217 },
  { name: "Slate", hex: "#475569", r: 71, g: 85, b: 105 },
];

function accentAt(index: number): Accent {
  const n = ACCENTS.length;
  return ACCENTS[((Math.trunc(index) % n) + n) % n];
}

/** The library sidebar's background for an accent index (taken modulo 12). */
export function sidebarBackground(index: number): string {
  const { r, g, b } = accentAt(index);
  return [
    `radial-gradient(circle at top left, rgba(${r},${g},${b},0.28), transparent 36%)`,
    `radial-gradient(circle at bottom right, rgba(${r},${g},${b},0.14), transparent 34%)`,
    "linear-gradient(180deg, rgba(8,12,28,0.98) 0%, rgba(6,10,22,0.98) 100%)",
  ].join(", ");
}
