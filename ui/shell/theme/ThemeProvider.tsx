import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { readAccent, writeAccent } from "./accentSetting";
import { ThemeContext, type ThemeValue } from "../../shared/theme/themeContext";

const ignore = () => {};

/** The UI is always dark; the one choice it keeps is the accent colour. */
export function ThemeProvider({ children }: { children: ReactNode }) {
  const [accentIndex, setAccentState] = useState<number | null>(null);

  useEffect(() => {
    const stored = readAccent(window.localStorage);
    // Restored once after mount, as the stored setting is only readable in the browser.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (stored !== null) setAccentState(stored);
    document.documentElement.classList.add("dark");
  }, []);

  const setAccentIndex = useCallback((index: number | null) => {
    setAccentState(index);
    writeAccent(window.localStorage, index);
  }, []);

  const value = useMemo<ThemeValue>(
    () => ({ isDark: true, toggleTheme: ignore, setIsDark: ignore, setTheme: ignore, accentIndex, setAccentIndex }),
    [accentIndex, setAccentIndex],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
