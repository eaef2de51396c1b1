import { afterEach, describe, expect, it, vi } from "vitest";
import { cachedCoverTheme, readCoverTheme } from "../../player/screen/coverThemeCache";

/** An image element that loads (or fails) as soon as it is given an address. */
function loadingImages(outcome: "load" | "error") {
  const made: HTMLImageElement[] = [];
  vi.stubGlobal(
    "Image",
    function FakeImage() {
      const image = document.createElement("img");
      const setSrc = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src")!.set!;
      Object.defineProperty(image, "src", {
        get: () => image.getAttribute("src") ?? "",
        set(value: string) {
          setSrc.call(image, value);
          const settle = outcome === "load" ? image.onload : image.onerror;
          setTimeout(() => settle?.call(image, new Event(outcome)), 0);
        },
      });
      made.push(image);
      return image;
    } as unknown as typeof Image,
  );
  return made;
}

describe("reading a cover's theme", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["a picture that loads", "load", "http://127.0.0.1:8787/media/covers/a.jpg"],
    ["a picture that fails", "error", "http://127.0.0.1:8787/media/covers/b.jpg"],
  ] as const)("reads %s once, however often and however soon it is asked for", async (_name, outcome, url) => {
    const made = loadingImages(outcome);
    await Promise.all([readCoverTheme(url), readCoverTheme(url)]);
    expect(made).toHaveLength(1);
    expect(cachedCoverTheme(url)).not.toBeUndefined();
    await readCoverTheme(url);
    expect(made).toHaveLength(1);
  });

  it("lets go of a loaded picture once it is read: only its small sample is kept", async () => {
    const made = loadingImages("load");
    await readCoverTheme("http://127.0.0.1:8787/media/covers/c.jpg");
    expect(made[0].hasAttribute("src")).toBe(false);
  });
});
