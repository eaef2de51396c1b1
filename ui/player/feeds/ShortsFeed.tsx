// The shorts view: trending music videos one per screen, in Vietnamese or English selection,
// played by one YouTube frame that moves with the active item.
import { ChevronDown, ChevronUp } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import { useStoreSlice } from "../../shared/store";
import { useSizeClass } from "../screen/useSizeClass";
import { SHORTS_FRAME_ALLOW, shortsEmbedUrl } from "../video/embedAddresses";
import { currentPageOrigin } from "../video/pageOriginSetting";
import { createShortsPlayer, type ShortsPlayer } from "./shortsPlayer";
import type { ShortsFeed as Feed } from "./shortsFeed";
import type { ShortsLanguage } from "./shortsPaging";
import { ShortsItem, ShortsPlaceholder } from "./ShortsItem";
import { shortsSound } from "./shortsSound";
import { FEED_TEXT } from "./texts";
import { useShorts, useShortsFeed } from "./useShortsFeed";
import { useShortsScroll } from "./useShortsScroll";

function LanguageButtons({ feed }: { feed: Feed }) {
  const { t } = useLanguage();
  const language = useShorts(feed, (s) => s.language);
  const button = (value: ShortsLanguage, label: string) => (
    <button
      type="button"
      aria-pressed={language === value}
      onClick={() => language !== value && feed.chooseLanguage(value)}
      className={`rounded-full px-3 py-1.5 text-xs font-semibold ${language === value ? "bg-red-600 text-white" : "bg-white/10 text-white/80 hover:bg-white/20"}`}
    >
      {label}
    </button>
  );
  return (
    <div className="absolute top-3 right-28 z-10 flex gap-2">
      {button("vi", t(FEED_TEXT.vietnamese))}
      {button("en", t(FEED_TEXT.english))}
    </div>
  );
}

function EmptyState() {
  const { t } = useLanguage();
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-3 text-white/70">
      <span className="text-4xl" aria-hidden>
        📭
      </span>
      <p className="text-sm">{t(FEED_TEXT.nothingHere)}</p>
    </div>
  );
}

/** The one player frame, over the active item; created with the first item's video. */
function ShortsFrame({ feed, player, onEnded }: { feed: Feed; player: ShortsPlayer; onEnded(): void }) {
  const { t } = useLanguage();
  const [origin] = useState(currentPageOrigin);
  const firstId = useShorts(feed, (s) => s.items[0]?.youtube_id ?? "");
  // Never recreated while items exist: later items are loaded into this frame.
  const [createdWith] = useState(firstId);
  const activeIndex = useShorts(feed, (s) => s.activeIndex);
  const activeId = useShorts(feed, (s) => s.items[s.activeIndex]?.youtube_id ?? null);
  const muted = useStoreSlice(shortsSound, (s) => s.muted);
  const frameRef = useCallback((frame: HTMLIFrameElement | null) => player.attachFrame(frame), [player]);

  useEffect(() => player.show(activeId, shortsSound.get().muted), [player, activeId]);
  useEffect(() => player.setMuted(muted), [player, muted]);
  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      if (player.isEndReport(event)) onEnded();
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [player, onEnded]);

  const activeNow = () => {
    const { items, activeIndex: index } = feed.state.get();
    return items[index]?.youtube_id ?? null;
  };
  return (
    <iframe
      ref={frameRef}
      title={t(FEED_TEXT.shortsPlayer)}
      data-testid="shorts-frame"
      src={shortsEmbedUrl(createdWith, origin)}
      allow={SHORTS_FRAME_ALLOW}
      allowFullScreen
      className="absolute inset-x-0 z-[1] h-full w-full border-0"
      style={{ top: `${activeIndex * 100}%` }}
      onLoad={() => player.frameLoaded(activeNow(), shortsSound.get().muted)}
    />
  );
}

function StepButtons({ feed, onStep }: { feed: Feed; onStep(index: number): void }) {
  const { t } = useLanguage();
  const activeIndex = useShorts(feed, (s) => s.activeIndex);
  const count = useShorts(feed, (s) => s.items.length);
  const round = "flex size-11 items-center justify-center rounded-full bg-white/10 text-white hover:bg-white/20 disabled:opacity-30";
  return (
    <div className="absolute top-1/2 right-4 z-10 flex -translate-y-1/2 flex-col gap-3">
      <button type="button" aria-label={t(FEED_TEXT.previousVideo)} disabled={activeIndex <= 0} onClick={() => onStep(activeIndex - 1)} className={round}>
        <ChevronUp className="size-5" aria-hidden />
      </button>
      <button type="button" aria-label={t(FEED_TEXT.nextVideo)} disabled={activeIndex >= count - 1} onClick={() => onStep(activeIndex + 1)} className={round}>
        <ChevronDown className="size-5" aria-hidden />
      </button>
    </div>
  );
}

function ShortsList({ feed, player, scrollToItem }: { feed: Feed; player: ShortsPlayer; scrollToItem(index: number): void }) {
  const items = useShorts(feed, (s) => s.items);
  const loading = useShorts(feed, (s) => s.loading);
  const loadingMore = useShorts(feed, (s) => s.loadingMore);
  const activeIndex = useShorts(feed, (s) => s.activeIndex);
  const onEnded = useCallback(() => {
    const { activeIndex: index, items: list } = feed.state.get();
    if (index + 1 < list.length) scrollToItem(index + 1);
  }, [feed, scrollToItem]);

  if (items.length === 0) return loading ? <ShortsPlaceholder /> : <EmptyState />;
  return (
    <>
      {items.map((item, index) => (
        <ShortsItem key={`${item.youtube_id}-${index}`} feed={feed} item={item} active={index === activeIndex} />
      ))}
      {loadingMore && <ShortsPlaceholder />}
      <ShortsFrame feed={feed} player={player} onEnded={onEnded} />
    </>
  );
}

export function ShortsFeed() {
  const feed = useShortsFeed();
  const [player] = useState(createShortsPlayer);
  const { scroller, scrollToItem } = useShortsScroll(feed);
  const wide = useSizeClass() === "wide";
  const hasItems = useShorts(feed, (s) => s.items.length > 0);
  return (
    <div data-testid="shorts-feed" className="absolute inset-0">
      <div
        ref={scroller}
        data-testid="shorts-scroller"
        className="kavun-feed relative mx-auto aspect-[9/16] h-full max-w-full snap-y snap-mandatory overflow-y-scroll"
        onTouchEnd={() => player.play()}
      >
        <ShortsList feed={feed} player={player} scrollToItem={scrollToItem} />
      </div>
      <LanguageButtons feed={feed} />
      {wide && hasItems && <StepButtons feed={feed} onStep={scrollToItem} />}
    </div>
  );
}
