import type { ReactNode } from "react";
import { X } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { PANEL_TEXT } from "./texts";

/** A dialog of the panel over a dim backdrop; a click outside closes it. */
export function DialogFrame({ title, subtitle, onClose, children }: { title: string; subtitle?: ReactNode; onClose(): void; children: ReactNode }) {
  const { t } = useLanguage();
  return (
    <div data-testid="library-dialog-backdrop" className="fixed inset-0 z-[9000] flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm" onClick={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onClick={(e) => e.stopPropagation()}
        className="flex max-h-[85vh] w-full max-w-[420px] flex-col rounded-2xl border border-white/10 bg-[#0b0f1f] p-4 text-white shadow-2xl"
      >
        <div className="mb-3 flex items-start gap-2">
          <div className="min-w-0 flex-1">
            <h2 className="text-base font-semibold">{title}</h2>
            {subtitle && <div className="truncate text-xs text-white/60">{subtitle}</div>}
          </div>
          <button type="button" aria-label={t(PANEL_TEXT.close)} onClick={onClose} className="rounded-md p-1 text-white/60 hover:bg-white/10 hover:text-white">
            <X className="size-4" aria-hidden />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
