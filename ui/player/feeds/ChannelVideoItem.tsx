// One video of the channel video feed: its cover (under the shared video element when active),
// the channel badge, caption and channel name, and on the active item the save and mute buttons.
import { Bookmark, BookmarkCheck, Music2, Pause, Play, Volume2, VolumeX } from "lucide-react";
import { useCallback, useRef } from "react";
import type { VideoItem } from "../../library/trackMapping";
import { useLanguage } from "../../shared/language/languageContext";
import { usePop } from "../screen/usePop";
import type { ChannelVideoFeed } from "./channelVideoFeed";
import { FEED_TEXT } from "./texts";
import { useChannelVideo } from "./useChannelVideoFeed";
import type { VideoSave } from "./useVideoSave";

const SIDE_BUTTON = "flex flex-col items-center gap-1 text-xs font-semibold text-white drop-shadow";
const SIDE_ROUND = "flex size-11 items-center justify-center rounded-full bg-black/40 backdrop-blur hover:bg-black/60";

function ActiveButtons({ feed, item, save }: { feed: ChannelVideoFeed; item: VideoItem; save: VideoSave }) {
  const { t } = useLanguage();
  const muted = useChannelVideo(feed, (s) => s.muted);
  const saved = save.savedIds.has(item.id);
  const SaveIcon = saved ? BookmarkCheck : Bookmark;
  const SoundIcon = muted ? VolumeX : Volume2;
  return (
    <div className="absolute right-3 bottom-24 z-[3] flex flex-col gap-4" onClick={(event) => event.stopPropagation()}>
      <button type="button" className={SIDE_BUTTON} aria-pressed={saved} onClick={() => save.open(item)}>
        <span className={SIDE_ROUND}>
          <SaveIcon className={`size-5 ${saved ? "text-yellow-400" : ""}`} aria-hidden />
        </span>
        {t(FEED_TEXT.saveToPlaylistButton)}
      </button>
      <button type="button" className={SIDE_BUTTON} onClick={() => feed.toggleMuted()}>
        <span className={SIDE_ROUND}>
          <SoundIcon className="size-5" aria-hidden />
        </span>
        {t(muted ? FEED_TEXT.unmute : FEED_TEXT.mute)}
      </button>
    </div>
  );
}

export function ChannelVideoItem({ feed, item, index, save }: { feed: ChannelVideoFeed; item: VideoItem; index: number; save: VideoSave }) {
  const { t } = useLanguage();
  const active = useChannelVideo(feed, (s) => s.activeIndex === index);
  const playing = useChannelVideo(feed, (s) => s.playing);
  const [pop, showPop] = usePop();
  const holder = useRef<HTMLDivElement | null>(null);
  const itemRef = useCallback(
    (element: HTMLElement | null) => feed.attachItem(index, element, element ? holder.current : null),
    [feed, index],
  );
  const PopIcon = pop?.symbol === "pause" ? Pause : Play;

  return (
    <article
      ref={itemRef}
      data-item-index={index}
      data-testid="channel-video-item"
      data-active={active ? "true" : "false"}
      className="relative h-full w-full shrink-0 snap-start snap-always overflow-hidden bg-black"
      onClick={() => active && showPop(feed.togglePlay())}
    >
      {item.coverUrl ? (
        <img src={item.coverUrl} alt="" loading={index === 0 ? "eager" : "lazy"} className="absolute inset-0 h-full w-full object-cover" />
      ) : null}
      <div ref={holder} className="absolute inset-0" />
      <div className="pointer-events-none absolute inset-x-0 top-[72px] z-[2] flex justify-center">
        <span className="flex items-center gap-1.5 rounded-full bg-black/40 px-3 py-1 text-xs font-semibold text-white backdrop-blur">
          <Music2 className="size-3.5" aria-hidden />
          {item.channelName}
        </span>
      </div>
      <div
        className="pointer-events-none absolute inset-x-0 bottom-0 z-[2] h-[40%]"
        style={{ background: "linear-gradient(to top, rgba(0,0,0,0.92) 0%, rgba(0,0,0,0.6) 50%, transparent 100%)" }}
      />
      <div className="pointer-events-none absolute inset-x-4 bottom-10 z-[2] pr-16">
        <p className="line-clamp-2 font-bold text-white">{item.caption || item.channelName}</p>
        <p className="mt-1 truncate text-sm text-white/75">{item.channelName}</p>
      </div>
      {active && !playing && !pop && (
        <div className="pointer-events-none absolute inset-0 z-[2] flex items-center justify-center" role="img" aria-label={t(FEED_TEXT.playPause)}>
          <Play className="size-20 animate-pulse fill-white/80 text-white/80" aria-hidden />
        </div>
      )}
      {active && pop && (
        <div key={pop.serial} className="pointer-events-none absolute inset-0 z-[2] flex items-center justify-center">
          <PopIcon className="size-20 fill-white/90 text-white/90" style={{ animation: "videoIconPop 0.8s ease-out forwards" }} aria-hidden />
        </div>
      )}
      {active && <ActiveButtons feed={feed} item={item} save={save} />}
    </article>
  );
}
