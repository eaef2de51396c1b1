import { useEffect, useRef, useState } from "react";
import { Palette } from "lucide-react";
import { ACCENTS } from "../../shared/theme/accents";
import { useTheme } from "../../shared/theme/themeContext";
import { useLanguage } from "../../shared/language/languageContext";
import { TEXT } from "../texts";
import { nextAccent } from "./accentChoice";
import { controlProps } from "./controlProps";

export function AccentPicker() {
  const { accentIndex, setAccentIndex } = useTheme();
  const { t } = useLanguage();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [open]);

  const choose = (index: number | null) => {
    setAccentIndex(index);
    setOpen(false);
  };

  return (
    <div ref={root} className="relative" {...controlProps}>
      <button
        type="button"
        title="Choose accent color"
        aria-label={t(TEXT.chooseAccent)}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex size-7 items-center justify-center rounded-md text-white/70 hover:bg-white/10 hover:text-white"
      >
        <Palette className="size-4" aria-hidden />
      </button>
      {open && (
        <div
          role="dialog"
          aria-label={t(TEXT.sidebarColor)}
          className="absolute top-full right-0 z-50 mt-2 w-[140px] rounded-xl border border-white/10 bg-[rgba(8,12,28,0.96)] p-2.5 shadow-xl backdrop-blur-[16px]"
        >
          <div className="mb-2 text-[11px] font-semibold text-white/70">{t(TEXT.sidebarColor)}</div>
          <div className="grid grid-cols-6 gap-1.5">
            {ACCENTS.map((accent, index) => {
              const chosen = accentIndex === index;
              const name = index === 0 && accentIndex === null ? accent.name + " (auto)" : accent.name;
              return (
                <button
                  key={accent.name}
                  type="button"
                  title={name}
                  aria-label={name}
                  aria-pressed={chosen}
                  onClick={() => choose(nextAccent(accentIndex, index))}
                  className="size-4 rounded-full"
                  style={{
                    backgroundColor: accent.hex,
                    boxShadow: chosen ? `0 0 0 2px #ffffff, 0 0 0 3px ${accent.hex}` : undefined,
                  }}
                />
              );
            })}
          </div>
          {accentIndex !== null && (
            <button
              type="button"
              onClick={() => choose(null)}
              className="mt-2 w-full text-left text-[11px] text-white/60 hover:text-white"
            >
              {t(TEXT.autoRotate)}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
