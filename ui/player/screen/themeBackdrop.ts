// The active card's theme background drawn once on a canvas of its own, the same two glows
// over a 145° gradient as the CSS background of `themeBackground`.
//
// While a track plays, the record, the rings and the strip change every tick of the motion
// clock, and without a graphics card the web view repaints everything under them each time.
// Three CSS gradients are worked out again pixel by pixel at every such repaint; a canvas
// drawn once is only copied.
import { DIAGONAL_ANGLE, DIAGONAL_MIDDLE, FIRST_GLOW_END, type CardTheme } from "./cardThemes";

export interface Point {
  x: number;
  y: number;
}

/** Where a CSS `linear-gradient(<angle>deg, …)` starts and ends on a `width` × `height` box. */
export function linearGradientEnds(angleDeg: number, width: number, height: number): { from: Point; to: Point } {
  const angle = (angleDeg * Math.PI) / 180;
  // 0deg points up and angles turn clockwise; the line is long enough for its ends to meet
  // the corners, as CSS draws it.
  const dx = Math.sin(angle);
  const dy = -Math.cos(angle);
  const half = (Math.abs(width * dx) + Math.abs(height * dy)) / 2;
  const cx = width / 2;
  const cy = height / 2;
  return { from: { x: cx - dx * half, y: cy - dy * half }, to: { x: cx + dx * half, y: cy + dy * half } };
}

/**
 * The ending ellipse of a CSS `radial-gradient(ellipse at x% y%, …)` (its default size,
 * farthest-corner): the ellipse through the farthest corner with the aspect of the farthest
 * sides.
 */
export function farthestCornerEllipse(xPercent: number, yPercent: number, width: number, height: number) {
  const cx = (width * xPercent) / 100;
  const cy = (height * yPercent) / 100;
  return {
    cx,
    cy,
    rx: Math.SQRT2 * Math.max(cx, width - cx),
    ry: Math.SQRT2 * Math.max(cy, height - cy),
  };
}

/**
 * `color` with no opacity left. CSS fades a stop to "transparent" in premultiplied colour,
 * which keeps the hue to the end; the same colour at alpha 0 does that on a canvas too,
 * whichever way it mixes. Colours the table does not use fade to "transparent" itself.
 */
export function fadedOut(color: string): string {
  const rgb = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/i.exec(color.trim());
  if (rgb) return `rgba(${rgb[1]},${rgb[2]},${rgb[3]},0)`;
  const hex = /^#([0-9a-f]{6})(?:[0-9a-f]{2})?$/i.exec(color.trim());
  if (hex) return `#${hex[1]}00`;
  return "transparent";
}

function paintGlow(
  painter: CanvasRenderingContext2D,
  glow: { x: number; y: number; color: string },
  endPercent: number,
  width: number,
  height: number,
): void {
  const { cx, cy, rx, ry } = farthestCornerEllipse(glow.x, glow.y, width, height);
  if (rx <= 0 || ry <= 0) return;
  const squash = ry / rx;
  painter.save();
  painter.translate(cx, cy);
  painter.scale(1, squash);
  const gradient = painter.createRadialGradient(0, 0, 0, 0, 0, rx);
  gradient.addColorStop(0, glow.color);
  gradient.addColorStop(endPercent / 100, fadedOut(glow.color));
  painter.fillStyle = gradient;
  painter.fillRect(-cx, -cy / squash, width, height / squash);
  painter.restore();
}

/** Paints `theme` over a `width` × `height` area, in CSS pixels of the painter's scale. */
export function paintThemeBackdrop(painter: CanvasRenderingContext2D, theme: CardTheme, width: number, height: number): void {
  const { from, to } = linearGradientEnds(DIAGONAL_ANGLE, width, height);
  const diagonal = painter.createLinearGradient(from.x, from.y, to.x, to.y);
  diagonal.addColorStop(0, theme.stops[0]);
  diagonal.addColorStop(DIAGONAL_MIDDLE / 100, theme.stops[1]);
  diagonal.addColorStop(1, theme.stops[2]);
  painter.fillStyle = diagonal;
  painter.fillRect(0, 0, width, height);
  // CSS draws its first background layer on top: the second glow goes first.
  paintGlow(painter, theme.glow2, theme.glow2.end, width, height);
  paintGlow(painter, theme.glow1, FIRST_GLOW_END, width, height);
}
