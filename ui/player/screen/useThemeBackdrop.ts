// Keeps a card's backdrop canvas painted with its theme: shortly after it appears or the theme
// changes, and again when its size changes. Answers whether the canvas shows the theme, so the
// card can drop its own gradients (which the web view would otherwise still work out under the
// canvas at every repaint).
import { useLayoutEffect, useState, type RefObject } from "react";
import type { CardTheme } from "./cardThemes";
import { paintThemeBackdrop } from "./themeBackdrop";

function contextOf(canvas: HTMLCanvasElement): CanvasRenderingContext2D | null {
  try {
    return canvas.getContext("2d");
  } catch {
    return null;
  }
}

/** Paints `theme` over the whole canvas at the screen's pixel density; false when the canvas cannot draw. */
function paintCanvas(canvas: HTMLCanvasElement, theme: CardTheme): boolean {
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (width <= 0 || height <= 0) return false;
  const density = window.devicePixelRatio || 1;
  const pixelWidth = Math.round(width * density);
  const pixelHeight = Math.round(height * density);
  const painter = contextOf(canvas);
  if (!painter) return false;
  // Setting a canvas's size clears it, even to the same size.
  canvas.width = pixelWidth;
  canvas.height = pixelHeight;
  painter.setTransform(density, 0, 0, density, 0, 0);
  paintThemeBackdrop(painter, theme, width, height);
  return true;
}

/**
 * How long a card is active before its canvas is painted. A card becomes active as its track
 * starts and the feed scrolls to it; painting the canvas takes a few milliseconds of the page's
 * thread, which the start and the scroll need more. Until then the CSS gradients show the same.
 */
export const BACKDROP_DELAY_MS = 400;

/** Paints `theme` on `canvas` while `theme` is given; true once the canvas shows it. */
export function useThemeBackdrop(canvas: RefObject<HTMLCanvasElement | null>, theme: CardTheme | null): boolean {
  const [painted, setPainted] = useState<CardTheme | null>(null);
  useLayoutEffect(() => {
    const element = canvas.current;
    if (!theme || !element) return;
    let size = "";
    const paint = () => {
      const next = `${element.clientWidth}x${element.clientHeight}@${window.devicePixelRatio || 1}`;
      if (next === size) return;
      size = next;
      setPainted(paintCanvas(element, theme) ? theme : null);
    };
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(paint) : null;
    const first = setTimeout(() => {
      paint();
      observer?.observe(element);
    }, BACKDROP_DELAY_MS);
    return () => {
      clearTimeout(first);
      observer?.disconnect();
      setPainted(null);
    };
  }, [canvas, theme]);
  return theme !== null && painted === theme;
}
