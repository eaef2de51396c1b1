import { HardDrive, Music } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Slide } from "../engine/types";
import type { ChannelMeta } from "./channelMeta";
import { cardFallbackTitle } from "./formats";
import { isLocalFile } from "./slideKind";
import { PLAYER_TEXT } from "./texts";

/** Title and artist, or for an unnamed track the channel and a short id. */
export function TrackInfo({ slide, meta }: { slide: Slide; meta: ChannelMeta }) {
  const { t } = useLanguage();
  const named = Boolean(slide.title || slide.artist);
  return (
    <div data-testid="track-info" className="absolute left-4 right-16 bottom-10 text-white">
      {named ? (
        <>
          <div className="flex min-w-0 items-center gap-1.5">
            <span className="truncate text-base font-bold">{slide.title}</span>
            {isLocalFile(slide) && (
              <HardDrive className="size-3.5 shrink-0 text-white/60" role="img" aria-label={t(PLAYER_TEXT.localFile)} />
            )}
          </div>
          {slide.artist && <div className="truncate text-sm text-white/70">{slide.artist}</div>}
        </>
      ) : (
        <div className="flex min-w-0 items-center gap-2">
          <span className="flex size-8 shrink-0 items-center justify-center rounded-full" style={{ background: meta.accent }}>
            <Music className="size-4" aria-hidden />
          </span>
          <div className="min-w-0">
            <div className="truncate text-sm font-semibold">{meta.name}</div>
            <div className="truncate text-xs text-white/70">{cardFallbackTitle(slide.id)}</div>
          </div>
        </div>
      )}
    </div>
  );
}
