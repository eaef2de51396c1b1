import { Heart } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { PLAYER_TEXT } from "./texts";

/** Asks for the gesture the platform wants before it plays sound. */
export function TapPrompt() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const needsTap = usePlayerState((s) => s.needsTap);
  if (!needsTap) return null;
  return (
    <button
      type="button"
      onClick={() => actions.tapToUnmute()}
      className="fixed left-1/2 z-[9990] flex -translate-x-1/2 items-center gap-2 rounded-full bg-white/90 px-4 py-2 text-sm font-semibold text-black shadow-xl"
      style={{ bottom: 96 }}
    >
      <Heart className="size-4 fill-red-500 text-red-500" aria-hidden />
      {t(PLAYER_TEXT.tapToUnmute)}
    </button>
  );
}
