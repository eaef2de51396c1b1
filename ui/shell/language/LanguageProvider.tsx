import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { readLanguage, writeLanguage } from "./languageSetting";
import { LanguageContext, makeLanguageValue } from "../../shared/language/languageContext";

export function LanguageProvider({ children }: { children: ReactNode }) {
  const [isVietnamese, setIsVietnamese] = useState(false);
  const restored = useRef(false);

  // The stored value is read before the first write, so a stored "vi" survives the start.
  useEffect(() => {
    if (!restored.current) {
      restored.current = true;
      const stored = readLanguage(window.localStorage);
      if (stored !== null && stored !== isVietnamese) {
        // eslint-disable-next-line react-hooks/set-state-in-effect
        setIsVietnamese(stored);
        return;
      }
    }
    writeLanguage(window.localStorage, isVietnamese);
  }, [isVietnamese]);

  const toggleLanguage = useCallback(() => setIsVietnamese((v) => !v), []);
  const value = useMemo(
    () => makeLanguageValue(isVietnamese, setIsVietnamese, toggleLanguage),
    [isVietnamese, toggleLanguage],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}
