import { Clapperboard, Music2, X, Zap } from "lucide-react";
import { startWindowDrag } from "../../shared/host/bridge";
import { useLanguage } from "../../shared/language/languageContext";
import { startsWindowDrag } from "../../shared/dragTarget";
import { useLibrary } from "./libraryContext";
import { PANEL_TEXT } from "./texts";

function ViewButton({ label, active, onClick, icon }: { label: string; active: boolean; onClick(): void; icon: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={
        "flex flex-1 items-center justify-center gap-1.5 rounded-lg border px-2 py-1.5 text-xs font-semibold transition " +
        (active ? "border-white/40 bg-white/20 text-white" : "border-white/10 bg-white/5 text-white/70 hover:bg-white/10 hover:text-white")
      }
    >
      {icon}
      {label}
    </button>
  );
}

/** Product name (a window drag region), the close button and the two video views. */
export function PanelHeader() {
  const { t } = useLanguage();
  const { props, narrow } = useLibrary();
  const open = (view: () => void) => () => {
    view();
    if (narrow) props.onClose();
  };
  return (
    <header className="shrink-0 px-3 pt-3">
      <div
        data-kavun-drag-region
        onMouseDown={(event) => {
          if (startsWindowDrag(event.button, event.target)) startWindowDrag();
        }}
        className="flex items-center gap-2 pb-2"
      >
        <div className="flex size-8 items-center justify-center rounded-lg bg-white/10">
          <Music2 className="size-4" aria-hidden />
        </div>
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-bold">{t(PANEL_TEXT.productName)}</div>
          <div className="text-[10px] font-semibold tracking-[0.2em] text-white/50">{t(PANEL_TEXT.subtitle)}</div>
        </div>
        {/* On wide windows the sidebar toggle stands here and hides the pinned panel. */}
        {narrow && (
          <button
            type="button"
            title={t(PANEL_TEXT.close)}
            aria-label={t(PANEL_TEXT.close)}
            onClick={() => props.onClose()}
            className="rounded-md p-1 text-white/60 hover:bg-white/10 hover:text-white"
          >
            <X className="size-4" aria-hidden />
          </button>
        )}
      </div>
      <div className="flex gap-2 pb-2">
        <ViewButton label={t(PANEL_TEXT.shorts)} active={props.isShortsActive ?? false} onClick={open(props.onOpenShorts)} icon={<Zap className="size-3.5" aria-hidden />} />
        <ViewButton
          label={t(PANEL_TEXT.tiktokMusic)}
          active={props.isTikTokActive ?? false}
          onClick={open(props.onOpenTikTok)}
          icon={<Clapperboard className="size-3.5" aria-hidden />}
        />
      </div>
    </header>
  );
}
