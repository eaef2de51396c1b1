import { act, render, renderHook, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ACCENT_KEY, parseAccent } from "../../shell/theme/accentSetting";
import { ACCENTS, sidebarBackground } from "../../shared/theme/accents";
import { ThemeProvider } from "../../shell/theme/ThemeProvider";
import { useTheme } from "../../shared/theme/themeContext";
import { LANGUAGE_KEY } from "../../shell/language/languageSetting";
import { LanguageProvider } from "../../shell/language/LanguageProvider";
import { useLanguage } from "../../shared/language/languageContext";

describe("stored accent", () => {
  it.each([
    ["12", null],
    ["-1", null],
    ["abc", null],
    ["", null],
    ["0", 0],
    ["11", 11],
    ["7", 7],
  ])("%j → %s", (stored, expected) => expect(parseAccent(stored)).toBe(expected));

  it.each([
    ["12", null],
    ["-1", null],
    ["abc", null],
    ["0", 0],
  ])("the provider restores %j as %s", (stored, expected) => {
    localStorage.setItem(ACCENT_KEY, stored);
    const { result } = renderHook(() => useTheme(), { wrapper: ThemeProvider });
    expect(result.current.accentIndex).toBe(expected);
    expect(result.current.isDark).toBe(true);
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });

  it("persists a choice and removes the key when cleared", () => {
    const { result } = renderHook(() => useTheme(), { wrapper: ThemeProvider });
    act(() => result.current.setAccentIndex(5));
    expect(localStorage.getItem(ACCENT_KEY)).toBe("5");
    expect(result.current.accentIndex).toBe(5);
    act(() => result.current.setAccentIndex(null));
    expect(localStorage.getItem(ACCENT_KEY)).toBeNull();
    expect(result.current.accentIndex).toBeNull();
  });
});

describe("stored language", () => {
  it.each([
    [null, false, "en"],
    ["vi", true, "vi"],
    ["en", false, "en"],
    ["fr", false, "en"],
  ])("stored %j starts Vietnamese=%s and keeps %s", (stored, vietnamese, kept) => {
    if (stored !== null) localStorage.setItem(LANGUAGE_KEY, stored);
    const { result } = renderHook(() => useLanguage(), { wrapper: LanguageProvider });
    expect(result.current.isVietnamese).toBe(vietnamese);
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe(kept);
  });

  it("writes every change", () => {
    const { result } = renderHook(() => useLanguage(), { wrapper: LanguageProvider });
    act(() => result.current.toggleLanguage());
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe("vi");
    expect(result.current.t({ vi: "Xin chào", en: "Hello" })).toBe("Xin chào");
    act(() => result.current.setIsVietnamese(false));
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe("en");
    expect(result.current.getText("same")).toBe("same");
  });
});

describe("providers used outside their place", () => {
  it.each([
    [() => useTheme(), "useTheme must be used within ThemeProvider"],
    [() => useLanguage(), "useLanguage must be used within LanguageProvider"],
  ])("%#: fails with its message", (hook, message) => {
    function Probe() {
      hook();
      return null;
    }
    const quiet = console.error;
    console.error = () => {};
    try {
      expect(() => render(<Probe />)).toThrow(message);
    } finally {
      console.error = quiet;
    }
    expect(screen.queryByText("x")).toBeNull();
  });
});

describe("accent table", () => {
  it("has twelve accents in order", () => {
    expect(ACCENTS.map((a) => a.name)).toEqual([
      "Indigo", "Blue", "Violet", "Teal", "Navy", "Rose", "Orange", "Green", "Cyan", "Fuchsia", "Grape", "Slate",
    ]);
  });

  it.each([
    [0, "79,70,229"],
    [12, "79,70,229"],
    [5, "225,29,72"],
    [-1, "71,85,105"],
  ])("sidebar background for %i uses %s", (index, rgb) => {
    expect(sidebarBackground(index)).toBe(
      `radial-gradient(circle at top left, rgba(${rgb},0.28), transparent 36%), ` +
        `radial-gradient(circle at bottom right, rgba(${rgb},0.14), transparent 34%), ` +
        "linear-gradient(180deg, rgba(8,12,28,0.98) 0%, rgba(6,10,22,0.98) 100%)",
    );
  });
});
