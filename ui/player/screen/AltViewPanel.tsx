import { useLanguage } from "../../shell/language/languageContext";
import { usePlayerActions } from "../engine/PlayerContext";
import { PLAYER_TEXT } from "./texts";

/** The frame of the shorts and channel video views, right of the library panel. */
export function AltViewPanel({ left }: { left: number }) {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  return (
    <section data-testid="alt-view" className="absolute inset-y-0 right-0 z-[200] bg-[#06060f]" style={{ left }}>
      <div className="flex h-full items-center justify-center p-6 text-center text-sm text-white/40">
        {t(PLAYER_TEXT.videoViewPlaceholder)}
      </div>
      <button
        type="button"
        onClick={() => actions.setView("library")}
        className="absolute top-3 right-3 rounded-full bg-white/10 px-3 py-1.5 text-xs font-semibold text-white hover:bg-white/20"
      >
        {"✕ " + t(PLAYER_TEXT.close)}
      </button>
    </section>
  );
}
