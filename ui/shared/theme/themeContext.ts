import { createContext, useContext } from "react";

export interface ThemeValue {
  isDark: true;
  toggleTheme(): void;
  setIsDark(dark: boolean): void;
  setTheme(theme: string): void;
  accentIndex: number | null;
  setAccentIndex(index: number | null): void;
}

export const ThemeContext = createContext<ThemeValue | null>(null);

export function useTheme(): ThemeValue {
  const theme = useContext(ThemeContext);
  if (!theme) throw new Error("useTheme must be used within ThemeProvider");
  return theme;
}
