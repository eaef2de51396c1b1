import { Bookmark, Heart } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { PLAYER_TEXT } from "./texts";

/** Like and save at the card's right edge, where narrow windows have no action column. */
export function NarrowActions({ trackId }: { trackId: string }) {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const liked = usePlayerState((s) => s.likedIds.has(trackId));
  const saved = usePlayerState((s) => s.savedIds.has(trackId));
  return (
    <div className="absolute right-3 flex flex-col items-center gap-4" style={{ bottom: 96 }}>
      <button
        type="button"
        aria-label={t(PLAYER_TEXT.like)}
        aria-pressed={liked}
        onClick={() => actions.toggleLike(trackId)}
        className="flex size-10 items-center justify-center rounded-full bg-black/30 backdrop-blur"
      >
        <Heart className={`size-5 ${liked ? "fill-red-500 text-red-500" : "text-white"}`} aria-hidden />
      </button>
      <button
        type="button"
        aria-label={t(PLAYER_TEXT.save)}
        aria-pressed={saved}
        onClick={() => actions.openSaveDialog(trackId)}
        className="flex size-10 items-center justify-center rounded-full bg-black/30 backdrop-blur"
      >
        <Bookmark className={`size-5 ${saved ? "fill-yellow-400 text-yellow-400" : "text-white"}`} aria-hidden />
      </button>
    </div>
  );
}
