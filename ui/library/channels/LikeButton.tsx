import { Heart } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Bilingual } from "../../shared/bilingual";
import { useLibrary, useSlice } from "../panel/libraryContext";
import type { ChannelsState } from "./channelsModel";
import { shownLikeState } from "./likes";
import { CHANNEL_TEXT } from "./texts";

function likeOf(state: ChannelsState, key: string) {
  return shownLikeState(key, state.likes, state.community.find((c) => c.id === key));
}

/** Likes of one channel; disabled while nobody is signed in and while its request runs. */
export function LikeButton({ channelKey, channelName, likeTitle }: { channelKey: string; channelName: string; likeTitle: Bilingual }) {
  const { t } = useLanguage();
  const { model, userId } = useLibrary();
  // Two plain values, so the selectors stay stable between renders.
  const totalLikes = useSlice(model.channels.store, (s) => likeOf(s, channelKey).totalLikes);
  const hasLiked = useSlice(model.channels.store, (s) => likeOf(s, channelKey).hasLiked);
  const state = { totalLikes, hasLiked };
  const pending = useSlice(model.channels.store, (s) => s.pendingLikes.has(channelKey));
  const title = t(state.hasLiked ? CHANNEL_TEXT.unlike : likeTitle);
  return (
    <button
      type="button"
      title={title}
      aria-label={title + ": " + channelName}
      aria-pressed={state.hasLiked}
      disabled={userId === null || pending}
      data-testid={"like-" + channelKey}
      onClick={(event) => {
        event.stopPropagation();
        void model.channels.toggleLike(channelKey);
      }}
      className="flex items-center gap-1 rounded-md px-1.5 py-1 text-xs text-white/70 hover:bg-white/10 hover:text-white disabled:opacity-40 disabled:hover:bg-transparent"
    >
      <Heart className={"size-3.5 " + (state.hasLiked ? "fill-rose-500 text-rose-500" : "")} aria-hidden />
      {state.totalLikes > 0 && <span data-testid={"likes-" + channelKey}>{state.totalLikes}</span>}
    </button>
  );
}
