// Keeps a card's backdrop canvas painted with its theme: once when it appears or the theme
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

/** Paints `theme` over the whole canvas, `width` × `height` CSS pixels at `density`; false when the canvas cannot draw. */
function paintCanvas(canvas: HTMLCanvasElement, theme: CardTheme, width: number, height: number, density: number): boolean {
  if (width <= 0 || height <= 0) return false;
  const painter = contextOf(canvas);
  if (!painter) return false;
  // Setting a canvas's size clears it, even to the same size.
  canvas.width = Math.round(width * density);
  canvas.height = Math.round(height * density);
  painter.setTransform(density, 0, 0, density, 0, 0);
  paintThemeBackdrop(painter, theme, width, height);
  return true;
}

/** Paints `theme` on `canvas` while `theme` is given; true once the canvas shows it. */
export function useThemeBackdrop(canvas: RefObject<HTMLCanvasElement | null>, theme: CardTheme | null): boolean {
  const [painted, setPainted] = useState<CardTheme | null>(null);
  useLayoutEffect(() => {
    const element = canvas.current;
    if (!theme || !element) return;
    let size = "";
    const paint = () => {
      const width = element.clientWidth;
      const height = element.clientHeight;
      const density = window.devicePixelRatio || 1;
      const next = `${width}x${height}@${density}`;
      if (next === size) return;
      size = next;
      setPainted(paintCanvas(element, theme, width, height, density) ? theme : null);
    };
    paint();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(paint) : null;
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      setPainted(null);
    };
  }, [canvas, theme]);
  return theme !== null && painted === theme;
}
