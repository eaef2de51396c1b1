// Reads cover pictures into themes, remembering every answer (none included) for the page's
// lifetime so a cover is read at most once.
import { coverThemeFromPixels } from "./coverTheme";

const SAMPLE_SIZE = 24;

const themes = new Map<string, number | null>();
const pending = new Map<string, Promise<number | null>>();

/** The remembered theme: a number, null for none, undefined when not read yet. */
export function cachedCoverTheme(url: string): number | null | undefined {
  return themes.get(url);
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    // Anonymous CORS keeps the canvas readable when the image host allows it.
    image.crossOrigin = "anonymous";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("cover did not load"));
    image.src = url;
  });
}

function samplePixels(image: HTMLImageElement): Uint8ClampedArray {
  const canvas = document.createElement("canvas");
  canvas.width = SAMPLE_SIZE;
  canvas.height = SAMPLE_SIZE;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("no 2d canvas");
  context.drawImage(image, 0, 0, SAMPLE_SIZE, SAMPLE_SIZE);
  return context.getImageData(0, 0, SAMPLE_SIZE, SAMPLE_SIZE).data;
}

async function computeCoverTheme(url: string): Promise<number | null> {
  let image: HTMLImageElement | null = null;
  try {
    image = await loadImage(url);
    return coverThemeFromPixels(samplePixels(image));
  } catch {
    // Unloadable image or a tainted canvas: the card keeps its hash theme.
    return null;
  } finally {
    // Only the small sample is needed. The element would keep the decoded picture (a few
    // hundred KB a cover) until the script engine collects it, which can take many tracks.
    image?.removeAttribute("src");
  }
}

/** The cover theme of a thumbnail address, read once and shared by concurrent askers. */
export function readCoverTheme(url: string): Promise<number | null> {
  if (themes.has(url)) return Promise.resolve(themes.get(url) ?? null);
  let request = pending.get(url);
  if (!request) {
    request = computeCoverTheme(url).then((theme) => {
      themes.set(url, theme);
      pending.delete(url);
      return theme;
    });
    pending.set(url, request);
  }
  return request;
}
