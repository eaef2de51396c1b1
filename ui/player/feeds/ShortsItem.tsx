// One trending video of the shorts feed: its thumbnail, title, channel, tag and views, and on
// the active item the save, open and mute buttons.
import { Bookmark, BookmarkCheck, ExternalLink, Volume2, VolumeX } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { TrendingItem } from "../../api/musicClient";
import { useStoreSlice } from "../../shared/store";
import type { ShortsFeed } from "./shortsFeed";
import { shortsSound } from "./shortsSound";
import { FEED_TEXT } from "./texts";
import { useShorts } from "./useShortsFeed";
import { formatViewCount } from "./viewCount";

const thumbnailOf = (id: string) => `https://i.ytimg.com/vi/${encodeURIComponent(id)}/hqdefault.jpg`;

const SIDE_BUTTON = "flex flex-col items-center gap-1 text-xs font-semibold text-white drop-shadow";
const SIDE_ROUND = "flex size-11 items-center justify-center rounded-full bg-black/40 backdrop-blur hover:bg-black/60";

/** Only addresses of the web may become links. */
function webAddress(value: unknown): string | undefined {
  return typeof value === "string" && /^https?:\/\//i.test(value) ? value : undefined;
}

function ActiveButtons({ feed, item }: { feed: ShortsFeed; item: TrendingItem }) {
  const { t } = useLanguage();
  const id = item.youtube_id ?? "";
  const saved = useShorts(feed, (s) => s.savedIds.has(id));
  const muted = useStoreSlice(shortsSound, (s) => s.muted);
  const SaveIcon = saved ? BookmarkCheck : Bookmark;
  const SoundIcon = muted ? VolumeX : Volume2;
  return (
    <div className="absolute right-3 bottom-28 z-[3] flex flex-col gap-4">
      <button type="button" className={SIDE_BUTTON} aria-pressed={saved} onClick={() => feed.toggleSaved(id)}>
        <span className={SIDE_ROUND}>
          <SaveIcon className={`size-5 ${saved ? "text-yellow-400" : ""}`} aria-hidden />
        </span>
        {t(saved ? FEED_TEXT.saved : FEED_TEXT.save)}
      </button>
      <a className={SIDE_BUTTON} href={webAddress(item.youtube_url)} target="_blank" rel="noopener noreferrer">
        <span className={SIDE_ROUND}>
          <ExternalLink className="size-5" aria-hidden />
        </span>
        {t(FEED_TEXT.openInYoutube)}
      </a>
      <button type="button" className={SIDE_BUTTON} onClick={() => shortsSound.set({ muted: !muted })}>
        <span className={SIDE_ROUND}>
          <SoundIcon className="size-5" aria-hidden />
        </span>
        {t(muted ? FEED_TEXT.unmute : FEED_TEXT.mute)}
      </button>
    </div>
  );
}

export function ShortsItem({ feed, item, active }: { feed: ShortsFeed; item: TrendingItem; active: boolean }) {
  const { t } = useLanguage();
  const views = formatViewCount(item.view_count);
  return (
    <article data-testid="shorts-item" data-active={active ? "true" : "false"} className="relative h-full w-full shrink-0 snap-start snap-always overflow-hidden bg-black">
      <img src={thumbnailOf(item.youtube_id ?? "")} alt="" loading="lazy" className="absolute inset-0 h-full w-full object-cover" />
      {/* Above the player frame: wheel and touch here reach the feed, not the frame. */}
      <div data-testid="shorts-info" className="absolute inset-x-0 bottom-0 z-[2] bg-gradient-to-t from-black/90 via-black/60 to-transparent px-4 pt-20 pb-6">
        <p className="line-clamp-2 font-bold text-white">{item.title ?? ""}</p>
        <p className="mt-1 truncate text-sm text-white/75">{item.channel ?? ""}</p>
        <p className="mt-1 flex gap-3 text-xs text-white/60">
          {item.source_tag ? <span>{"#" + item.source_tag}</span> : null}
          {views ? <span>{views + t(FEED_TEXT.views)}</span> : null}
        </p>
      </div>
      {active && <ActiveButtons feed={feed} item={item} />}
    </article>
  );
}

export function ShortsPlaceholder() {
  const { t } = useLanguage();
  return (
    <div role="status" aria-label={t(FEED_TEXT.loadingItem)} className="h-full w-full shrink-0 snap-start animate-pulse bg-white/5" />
  );
}
