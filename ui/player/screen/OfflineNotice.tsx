import { WifiOff } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerState } from "../engine/PlayerContext";
import { PLAYER_TEXT } from "./texts";

/** Says, in a short line over the feed, that the page rests until the sources answer again. */
export function OfflineNotice({ left }: { left: number }) {
  const { t } = useLanguage();
  const offline = usePlayerState((s) => s.offline);
  if (!offline) return null;
  return (
    <div className="pointer-events-none fixed right-0 z-[460] flex justify-center" style={{ top: 84, left }}>
      <p
        role="status"
        data-testid="offline-notice"
        className="flex items-center gap-2 rounded-full bg-black/70 px-4 py-2 text-sm text-white/90 backdrop-blur"
      >
        <WifiOff className="size-4" aria-hidden />
        {t(PLAYER_TEXT.offline)}
      </p>
    </div>
  );
}
