import { createContext, useContext } from "react";
import { pick, type Bilingual } from "../bilingual";

export interface LanguageValue {
  isVietnamese: boolean;
  toggleLanguage(): void;
  setIsVietnamese(value: boolean): void;
  getText(text: string): string;
  /** Chooses the text of the current language from a pair. */
  t(text: Bilingual): string;
}

export const LanguageContext = createContext<LanguageValue | null>(null);

export function useLanguage(): LanguageValue {
  const language = useContext(LanguageContext);
  if (!language) throw new Error("useLanguage must be used within LanguageProvider");
  return language;
}

export function makeLanguageValue(
  isVietnamese: boolean,
  setIsVietnamese: (value: boolean) => void,
  toggleLanguage: () => void,
): LanguageValue {
  return {
    isVietnamese,
    setIsVietnamese,
    toggleLanguage,
    getText: (text) => text,
    t: (text) => pick(text, isVietnamese),
  };
}
