import { useRef, type CSSProperties } from "react";
import { Menu } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { isMemorySource } from "../engine/blobSources";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { TikTokCardPlayer } from "../video/TikTokCardPlayer";
import { knownSeconds, slideVideo } from "../video/slideVideo";
import { VisualizerStrip } from "../visualizer/VisualizerStrip";
import { AmbientRings } from "./AmbientRings";
import { CardControls } from "./CardControls";
import { cardThemeIndex, CARD_THEMES, themeBackground } from "./cardThemes";
import { ChannelBadge } from "./ChannelBadge";
import { channelMeta } from "./channelMeta";
import { NarrowActions } from "./NarrowActions";
import { Record } from "./Record";
import { hasBlackBackdrop, isVideoSite, slideKind } from "./slideKind";
import { SoundBars } from "./SoundBars";
import { PLAYER_TEXT } from "./texts";
import { TrackInfo } from "./TrackInfo";
import { useCoverTheme } from "./useCoverTheme";
import { useThemeBackdrop } from "./useThemeBackdrop";
import { usePop } from "./usePop";
import { isLibraryOverlay } from "./panelLayout";
import type { SizeClass } from "./windowSize";

const STRIP_BOTTOM = 176;
const BADGE_TOP = 88;
const VIDEO_AREA_BOTTOM = 130;
// The record sits between the badge and the strip.
const RECORD_AREA_TOP = 120;

function cardBox(size: SizeClass): CSSProperties {
  if (size === "narrow") return { width: "100%", height: "100%" };
  // Never taller than its slide, so the rounded corners and shadow stay whole.
  return { width: 390, height: "min(calc(100vh - 48px), 780px, 100%)", borderRadius: 28 };
}

function RecordArea({ thumbnailUrl, accent, spinning, size, stripHeight }: {
  thumbnailUrl: string | undefined;
  accent: string;
  spinning: boolean;
  size: SizeClass;
  stripHeight: number;
}) {
  const actions = usePlayerActions();
  const playing = usePlayerState((s) => s.playing);
  const [pop, showPop] = usePop();
  const onClick = () => {
    showPop(playing ? "pause" : "play");
    actions.togglePlaying();
  };
  return (
    <div
      className="absolute inset-x-0 flex items-center justify-center"
      style={{ top: RECORD_AREA_TOP, bottom: STRIP_BOTTOM + stripHeight }}
    >
      <Record
        thumbnailUrl={thumbnailUrl}
        accent={accent}
        diameter={size === "narrow" ? 174 : 208}
        spinning={spinning}
        pop={pop}
        onClick={onClick}
      />
    </div>
  );
}

function AudioStrip({ isActive, accent, playing, height }: { isActive: boolean; accent: string; playing: boolean; height: number }) {
  // The spectrum needs the element's sound from memory; streamed sources get the bars.
  const fromMemory = usePlayerState((s) => isActive && isMemorySource(s.audioSrc));
  const audio = usePlayerState((s) => (isActive ? s.audioElement : null));
  return (
    <div data-testid="audio-strip" className="absolute inset-x-0 flex items-end justify-center" style={{ bottom: STRIP_BOTTOM, height }}>
      {fromMemory ? <VisualizerStrip audio={audio} accent={accent} /> : <SoundBars accent={accent} playing={playing} />}
    </div>
  );
}

function MenuButton() {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  return (
    <button
      type="button"
      aria-label={t(PLAYER_TEXT.openLibrary)}
      onClick={() => actions.setPanelOpen(true)}
      className="absolute top-4 left-4 flex size-9 items-center justify-center rounded-full bg-black/30 text-white backdrop-blur"
    >
      <Menu className="size-5" aria-hidden />
    </button>
  );
}

/** One slide's card: record or video area, track information and controls. */
export function Card({ index, size }: { index: number; size: SizeClass }) {
  const slide = usePlayerState((s) => s.slides[index]);
  const isActive = usePlayerState((s) => s.activeIndex === index);
  const activePlaying = usePlayerState((s) => s.activeIndex === index && s.playing);
  const playlistName = usePlayerState((s) => s.playlistName);
  const coverTheme = useCoverTheme(slide?.thumbnailUrl, isActive);
  const kind = slide ? slideKind(slide) : null;
  const theme = slide ? CARD_THEMES[cardThemeIndex(slide, isActive, coverTheme)] : null;
  // Only the active card moves, so only its theme is worth a canvas of its own.
  const paintsBackdrop = isActive && kind !== null && !hasBlackBackdrop(kind);
  const backdrop = useRef<HTMLCanvasElement>(null);
  const backdropShown = useThemeBackdrop(backdrop, paintsBackdrop ? theme : null);
  if (!slide || !kind || !theme) return null;

  const accent = theme.accent;
  const meta = channelMeta(slide.channelSlug, playlistName);
  const stripHeight = size === "narrow" ? 80 : 120;
  const narrow = size === "narrow";

  return (
    <div
      data-testid="player-card"
      data-active={isActive ? "true" : "false"}
      className={`relative shrink-0 overflow-hidden ${narrow ? "" : "shadow-[0_30px_80px_rgba(0,0,0,0.65)]"}`}
      style={{
        ...cardBox(size),
        background: isActive && hasBlackBackdrop(kind) ? "#000000" : backdropShown ? theme.stops[1] : themeBackground(theme),
      }}
    >
      {paintsBackdrop && (
        <canvas ref={backdrop} data-testid="card-backdrop" className="pointer-events-none absolute inset-0 size-full" aria-hidden />
      )}
      {isActive && <AmbientRings accent={accent} playing={activePlaying} />}
      {isLibraryOverlay(size) && <MenuButton />}
      <ChannelBadge channelSlug={slide.channelSlug} meta={meta} accent={accent} />
      {kind !== "audio" && (
        // The video players (floating, in-card or the local video element) cover this area.
        <div data-testid="video-area" className="absolute inset-x-0" style={{ top: BADGE_TOP, bottom: VIDEO_AREA_BOTTOM }} />
      )}
      {kind === "tiktok" && isActive && (
        <TikTokCardPlayer tiktokId={slideVideo(slide).tiktokId ?? ""} durationSec={knownSeconds(slide.durationSec)} />
      )}
      {kind === "audio" && (
        <>
          <RecordArea thumbnailUrl={slide.thumbnailUrl} accent={accent} spinning={activePlaying} size={size} stripHeight={stripHeight} />
          <AudioStrip isActive={isActive} accent={accent} playing={activePlaying} height={stripHeight} />
        </>
      )}
      <div
        className="pointer-events-none absolute inset-x-0 bottom-0 h-[40%]"
        style={{ background: "linear-gradient(to top, rgba(0,0,0,0.92) 0%, rgba(0,0,0,0.6) 50%, transparent 100%)" }}
      />
      <TrackInfo slide={slide} meta={meta} />
      {!isVideoSite(kind) && <CardControls isActive={isActive} accent={accent} />}
      {narrow && <NarrowActions trackId={slide.id} />}
    </div>
  );
}
