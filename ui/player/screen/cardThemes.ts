// The twelve card themes (accent and background) and the theme a track gets from its text.
import type { Track } from "../../shared/track";

export interface CardTheme {
  accent: string;
  /** First elliptical glow: position in %, colour, fading out at 42 %. */
  glow1: { x: number; y: number; color: string };
  /** Second elliptical glow: position in %, colour, fading out at `end` %. */
  glow2: { x: number; y: number; color: string; end: number };
  /** 145° linear gradient stops at 0 %, 52 % and 100 %. */
  stops: [string, string, string];
}

function theme(
  accent: string,
  [x1, y1]: [number, number],
  c1: string,
  [x2, y2]: [number, number],
  c2: string,
  end: number,
  stops: [string, string, string],
): CardTheme {
  return { accent, glow1: { x: x1, y: y1, color: c1 }, glow2: { x: x2, y: y2, color: c2, end }, stops };
}

// The accents follow the accent table of the title bar's picker, in the same order.
export const CARD_THEMES: readonly CardTheme[] = [
  theme("#4f46e5", [18, 16], "rgba(79,70,229,0.34)", [84, 78], "rgba(37,99,235,0.24)", 44, ["#060816", "#101935", "#050814"]),
  theme("#2563eb", [18, 20], "rgba(37,99,235,0.34)", [80, 84], "rgba(14,165,233,0.22)", 44, ["#04101f", "#0f1f3a", "#050915"]),
  theme("#7c3aed", [22, 18], "rgba(124,58,237,0.34)", [84, 76], "rgba(59,130,246,0.18)", 40, ["#090915", "#1a1433", "#050814"]),
  theme("#0f766e", [20, 18], "rgba(15,118,110,0.34)", [82, 76], "rgba(79,70,229,0.2)", 44, ["#041111", "#0d2329", "#060814"]),
  theme("#1d4ed8", [22, 22], "rgba(29,78,216,0.34)", [80, 78], "rgba(99,102,241,0.2)", 44, ["#040913", "#10203b", "#050814"]),
  theme("#e11d48", [20, 16], "rgba(225,29,72,0.32)", [82, 78], "rgba(124,58,237,0.2)", 44, ["#150610", "#2a0d1a", "#080510"]),
  theme("#ea580c", [20, 18], "rgba(234,88,12,0.32)", [80, 80], "rgba(202,138,4,0.18)", 44, ["#150904", "#291405", "#090805"]),
  theme("#16a34a", [20, 18], "rgba(22,163,74,0.32)", [80, 78], "rgba(15,118,110,0.2)", 44, ["#041109", "#0c2214", "#050b07"]),
  theme("#0891b2", [18, 18], "rgba(8,145,178,0.32)", [84, 76], "rgba(37,99,235,0.2)", 44, ["#041018", "#0d2030", "#050a14"]),
  theme("#a21caf", [22, 18], "rgba(162,28,175,0.32)", [80, 78], "rgba(79,70,229,0.2)", 44, ["#0f0514", "#200a28", "#09050e"]),
  theme("#6d28d9", [18, 20], "rgba(109,40,217,0.34)", [82, 80], "rgba(162,28,175,0.18)", 44, ["#09071a", "#18102e", "#07051a"]),
  theme("#475569", [20, 18], "rgba(71,85,105,0.4)", [80, 76], "rgba(79,70,229,0.16)", 44, ["#070b12", "#111927", "#060a10"]),
];

/** Where the first glow has faded out, in % of its ellipse. */
export const FIRST_GLOW_END = 42;
/** The diagonal's angle, and where its middle stop sits in % of its length. */
export const DIAGONAL_ANGLE = 145;
export const DIAGONAL_MIDDLE = 52;

/** The CSS background of a theme: two glows over a diagonal gradient. */
export function themeBackground({ glow1, glow2, stops }: CardTheme): string {
  return [
    `radial-gradient(ellipse at ${glow1.x}% ${glow1.y}%, ${glow1.color}, transparent ${FIRST_GLOW_END}%)`,
    `radial-gradient(ellipse at ${glow2.x}% ${glow2.y}%, ${glow2.color}, transparent ${glow2.end}%)`,
    `linear-gradient(${DIAGONAL_ANGLE}deg, ${stops[0]} 0%, ${stops[1]} ${DIAGONAL_MIDDLE}%, ${stops[2]} 100%)`,
  ].join(", ");
}

/** A stable theme index from the track's id, title and artist (a 31-based string hash). */
export function hashTheme(track: Pick<Track, "id" | "title" | "artist">): number {
  const text = [track.id ?? "", track.title ?? "", track.artist ?? ""].join(":");
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  // A double holds |−2^31| exactly, so the absolute value never overflows.
  return Math.abs(h) % CARD_THEMES.length;
}

/** The active card prefers its cover theme; every other card uses the hash theme. */
export function cardThemeIndex(
  track: Pick<Track, "id" | "title" | "artist">,
  isActive: boolean,
  coverTheme: number | null,
): number {
  return isActive && coverTheme !== null ? coverTheme : hashTheme(track);
}
