import type { ReactNode } from "react";
import { Bookmark, BookmarkCheck, Heart, Share2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { formatCount } from "./formats";
import { PLAYER_TEXT } from "./texts";

function ActionButton({
  label,
  pressed,
  tint,
  caption,
  testId,
  onClick,
  children,
}: {
  label: string;
  pressed?: boolean;
  tint: string;
  caption: string;
  testId: string;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col items-center gap-1">
      <button
        type="button"
        aria-label={label}
        aria-pressed={pressed}
        onClick={onClick}
        className={`flex size-12 items-center justify-center rounded-full border border-white/10 transition hover:bg-white/15 ${tint}`}
      >
        {children}
      </button>
      <span data-testid={testId} className="text-xs font-semibold text-white/70">
        {caption}
      </span>
    </div>
  );
}

/** Like, save and share at the right of the card, with their counts. */
export function ActionColumn({ trackId }: { trackId: string }) {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const liked = usePlayerState((s) => s.likedIds.has(trackId));
  const saved = usePlayerState((s) => s.savedIds.has(trackId));
  const SaveIcon = saved ? BookmarkCheck : Bookmark;
  return (
    <div data-testid="action-column" className="flex shrink-0 flex-col items-center gap-5">
      <ActionButton
        label={t(PLAYER_TEXT.like)}
        pressed={liked}
        tint={liked ? "bg-red-500/20 text-red-400" : "bg-white/5 text-white"}
        caption={formatCount(liked ? 1 : 0)}
        testId="like-count"
        onClick={() => actions.toggleLike(trackId)}
      >
        <Heart className={`size-5 ${liked ? "fill-current" : ""}`} aria-hidden />
      </ActionButton>
      <ActionButton
        label={t(PLAYER_TEXT.save)}
        pressed={saved}
        tint={saved ? "bg-yellow-400/20 text-yellow-300" : "bg-white/5 text-white"}
        caption={formatCount(saved ? 1 : 0)}
        testId="save-count"
        onClick={() => actions.openSaveDialog(trackId)}
      >
        <SaveIcon className="size-5" aria-hidden />
      </ActionButton>
      <ActionButton label={t(PLAYER_TEXT.share)} tint="bg-white/5 text-white" caption={t(PLAYER_TEXT.share)} testId="share-caption" onClick={() => actions.share()}>
        <Share2 className="size-5" aria-hidden />
      </ActionButton>
    </div>
  );
}
