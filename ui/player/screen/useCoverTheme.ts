// The cover theme of the active card's thumbnail; other cards ask for nothing.
import { useEffect, useReducer } from "react";
import { cachedCoverTheme, readCoverTheme } from "./coverThemeCache";

export function useCoverTheme(thumbnailUrl: string | undefined, enabled: boolean): number | null {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const url = enabled && thumbnailUrl ? thumbnailUrl : "";

  useEffect(() => {
    if (!url || cachedCoverTheme(url) !== undefined) return;
    let live = true;
    void readCoverTheme(url).then(() => {
      if (live) refresh();
    });
    return () => {
      live = false;
    };
  }, [url]);

  return url ? (cachedCoverTheme(url) ?? null) : null;
}
