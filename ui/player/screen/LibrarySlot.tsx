import { useLanguage } from "../../shell/language/languageContext";
import { sidebarBackground } from "../../shell/theme/accents";
import { useTheme } from "../../shell/theme/themeContext";
import { PLAYER_TEXT } from "./texts";

/** Holds the place of the library panel, which takes the engine's entry operations. */
export function LibrarySlot() {
  const { t } = useLanguage();
  const { accentIndex } = useTheme();
  return (
    <aside
      data-testid="library-slot"
      style={{ background: sidebarBackground(accentIndex ?? 0) }}
      className="flex h-full w-full items-center justify-center border-r border-white/5 p-6 text-center text-sm text-white/40"
    >
      {t(PLAYER_TEXT.libraryPlaceholder)}
    </aside>
  );
}
