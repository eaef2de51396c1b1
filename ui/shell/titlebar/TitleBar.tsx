import { useState, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import { Globe, Heart } from "lucide-react";
import { startWindowDrag } from "../../shared/host/bridge";
import { useLanguage } from "../../shared/language/languageContext";
import { TEXT } from "../texts";
import { AccentPicker } from "./AccentPicker";
import { AccountArea } from "./AccountArea";
import { controlProps } from "./controlProps";
import { startsWindowDrag } from "../../shared/dragTarget";
import { SupportDialog, type SupportTab } from "./SupportDialog";
import { UpdateButton } from "./UpdateButton";

export function TitleBar() {
  const { isVietnamese, toggleLanguage, t } = useLanguage();
  const [supportOpen, setSupportOpen] = useState(false);
  // The tab outlives the dialog, so it reopens where the user left it.
  const [supportTab, setSupportTab] = useState<SupportTab>("VND");

  const onBarMouseDown = (event: MouseEvent) => {
    if (startsWindowDrag(event.button, event.target)) startWindowDrag();
  };

  return (
    <header
      data-kavun-drag-region
      data-testid="title-bar"
      onMouseDown={onBarMouseDown}
      className="flex h-11 items-center justify-end gap-2 border-b border-white/5 bg-black/40 pr-4 pl-[72px] select-none"
    >
      <UpdateButton />
      <span className="flex items-center gap-1 text-xs text-white/60">
        <span className="hidden md:inline">{t(TEXT.keepFree)}</span>
        <Heart className="size-3 fill-red-500 text-red-500" aria-hidden />
      </span>
      <button
        type="button"
        {...controlProps}
        onClick={() => setSupportOpen(true)}
        className="h-7 rounded-md bg-[linear-gradient(135deg,#4338ca,#1d4ed8)] px-3 text-xs font-semibold text-white shadow hover:brightness-110"
      >
        {t(TEXT.supportUs)}
      </button>
      <button
        type="button"
        {...controlProps}
        title={t(TEXT.toggleLanguage)}
        onClick={toggleLanguage}
        className="flex h-7 items-center gap-1 rounded-md px-2 text-xs font-semibold text-white/80 hover:bg-white/10"
      >
        <Globe className="size-3.5" aria-hidden />
        {isVietnamese ? "VI" : "EN"}
      </button>
      <AccentPicker />
      <AccountArea />
      {supportOpen &&
        // Outside the bar, so presses inside the dialog are never taken for window drags.
        createPortal(
          <SupportDialog tab={supportTab} onTab={setSupportTab} onClose={() => setSupportOpen(false)} />,
          document.body,
        )}
    </header>
  );
}
