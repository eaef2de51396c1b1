// The channel video view: a phone-shaped feed of the catalogue's short music videos, played one
// after another in one shared video element, with saving into the user's playlists.
import { ChevronDown, ChevronUp, Loader2 } from "lucide-react";
import { useCallback } from "react";
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import { useLanguage } from "../../shared/language/languageContext";
import { useSizeClass } from "../screen/useSizeClass";
import { ChannelVideoItem } from "./ChannelVideoItem";
import type { ChannelVideoFeed as Feed } from "./channelVideoFeed";
import { FEED_TEXT } from "./texts";
import { useChannelVideo, useChannelVideoFeed } from "./useChannelVideoFeed";
import { useVideoSave } from "./useVideoSave";
import { VideoSaveSheet } from "./VideoSaveSheet";

export interface ChannelVideoFeedProps {
  playlists: Playlist[];
  listPlaylists(): Promise<Playlist[]>;
  addTrack(playlistId: string, track: Track): Promise<void>;
  reloadPlaylists(): void;
}

function Loading() {
  const { t } = useLanguage();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 text-sm text-white/60">
      <Loader2 className="size-8 animate-spin" aria-hidden />
      {t(FEED_TEXT.loading)}
    </div>
  );
}

function StepButtons({ feed }: { feed: Feed }) {
  const { t } = useLanguage();
  const activeIndex = useChannelVideo(feed, (s) => s.activeIndex);
  const count = useChannelVideo(feed, (s) => s.items.length);
  const round = "flex size-11 items-center justify-center rounded-full bg-white/10 text-white hover:bg-white/20 disabled:opacity-30";
  return (
    <div className="absolute top-1/2 right-4 z-10 flex -translate-y-1/2 flex-col gap-3">
      <button type="button" aria-label={t(FEED_TEXT.previousVideo)} disabled={activeIndex <= 0} onClick={() => feed.jump(activeIndex - 1)} className={round}>
        <ChevronUp className="size-5" aria-hidden />
      </button>
      <button type="button" aria-label={t(FEED_TEXT.nextVideo)} disabled={activeIndex >= count - 1} onClick={() => feed.jump(activeIndex + 1)} className={round}>
        <ChevronDown className="size-5" aria-hidden />
      </button>
    </div>
  );
}

export function ChannelVideoFeed(props: ChannelVideoFeedProps) {
  const { t } = useLanguage();
  const feed = useChannelVideoFeed();
  const save = useVideoSave(props);
  const items = useChannelVideo(feed, (s) => s.items);
  const loading = useChannelVideo(feed, (s) => s.loading);
  const wide = useSizeClass() === "wide";
  const scroller = useCallback((element: HTMLDivElement | null) => feed.attachScroller(element), [feed]);

  return (
    <div data-testid="channel-video-feed" className="absolute inset-0">
      <div
        ref={scroller}
        data-testid="channel-video-scroller"
        className="kavun-feed relative mx-auto aspect-[9/16] h-full max-w-full snap-y snap-mandatory overflow-y-scroll"
      >
        {loading ? (
          <Loading />
        ) : items.length === 0 ? (
          <p className="flex h-full items-center justify-center text-sm text-white/60">{t(FEED_TEXT.noVideos)}</p>
        ) : (
          items.map((item, index) => <ChannelVideoItem key={item.id + "-" + index} feed={feed} item={item} index={index} save={save} />)
        )}
      </div>
      {wide && items.length > 0 && <StepButtons feed={feed} />}
      {save.notice && (
        <div role="status" className="absolute top-16 left-1/2 z-[70] -translate-x-1/2 rounded-full bg-emerald-600 px-4 py-2 text-sm font-semibold text-white shadow-lg">
          {t(FEED_TEXT.savedNotice)}
        </div>
      )}
      <VideoSaveSheet save={save} />
    </div>
  );
}
