import type { MouseEvent } from "react";
import { Rewind, Volume2, VolumeX } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { downloadLabel, formatTime } from "./formats";
import { clickedFraction } from "./seekClick";
import { PLAYER_TEXT } from "./texts";
import { useMuteControl } from "./useMuteControl";

const REWIND_SECONDS = 10;

function DownloadBar({ progress, accent }: { progress: number; accent: string }) {
  return (
    <div data-testid="download-progress" className="flex min-w-0 flex-1 flex-col gap-1">
      <div className="h-[3px] overflow-hidden rounded-full bg-white/15">
        <div className="h-full rounded-full" style={{ width: `${progress}%`, background: accent }} />
      </div>
      <span className="text-[10px] text-white/70">{downloadLabel(progress)}</span>
    </div>
  );
}

function SeekBar({ time, duration, accent }: { time: number; duration: number; accent: string }) {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const percent = duration > 0 ? Math.min(100, Math.max(0, (time / duration) * 100)) : 0;
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (!(duration > 0)) return;
    const fraction = clickedFraction(event);
    if (fraction !== null) actions.seek(fraction * duration);
  };
  return (
    <div data-testid="seek-bar" aria-label={t(PLAYER_TEXT.seek)} onClick={onClick} className="relative flex h-4 min-w-0 flex-1 cursor-pointer items-center">
      <div className="h-[3px] w-full rounded-full bg-white/20">
        <div className="h-full rounded-full" style={{ width: `${percent}%`, background: accent }} />
      </div>
      <div
        className="absolute size-3 rounded-full shadow"
        style={{ left: `max(0px, calc(${percent}% - 6px))`, background: accent }}
      />
    </div>
  );
}

/** Rewind, progress and time: the only part of a card that follows the clock. */
function Timeline({ isActive, accent }: { isActive: boolean; accent: string }) {
  const actions = usePlayerActions();
  // Other cards select constants, so the clock re-renders the active card's timeline only.
  const progress = usePlayerState((s) => (isActive ? s.downloadProgress : null));
  const duration = usePlayerState((s) => (isActive ? s.duration : 0));
  const time = usePlayerState((s) => (isActive ? s.currentTime : 0));
  const downloading = progress !== null;
  const timed = !downloading && duration > 0;
  return (
    <>
      {timed && (
        <button
          type="button"
          onClick={() => actions.seek(Math.max(0, time - REWIND_SECONDS))}
          className="flex shrink-0 items-center gap-0.5 text-[11px] font-semibold text-white/80 hover:text-white"
        >
          <Rewind className="size-3.5" aria-hidden />
          -10s
        </button>
      )}
      {downloading ? <DownloadBar progress={progress} accent={accent} /> : <SeekBar time={time} duration={duration} accent={accent} />}
      {timed && (
        <span data-testid="current-time" className="w-9 shrink-0 text-right text-[11px] text-white/70 tabular-nums">
          {formatTime(time)}
        </span>
      )}
    </>
  );
}

function VolumeControls({ accent }: { accent: string }) {
  const { t } = useLanguage();
  const mute = useMuteControl();
  const muted = mute.volume === 0;
  const Icon = muted ? VolumeX : Volume2;
  return (
    <>
      <button
        type="button"
        aria-label={t(muted ? PLAYER_TEXT.unmute : PLAYER_TEXT.mute)}
        onClick={mute.toggleMute}
        className="shrink-0 text-white/80 hover:text-white"
      >
        <Icon className="size-4" aria-hidden />
      </button>
      <input
        type="range"
        min={0}
        max={1}
        step={0.05}
        value={mute.volume}
        aria-label={t(PLAYER_TEXT.volume)}
        onChange={(e) => mute.slide(Number(e.target.value))}
        className="w-16 shrink-0"
        style={{ accentColor: accent }}
      />
    </>
  );
}

/** The control row of every card that the engine plays itself. */
export function CardControls({ isActive, accent }: { isActive: boolean; accent: string }) {
  return (
    <div data-testid="card-controls" className="absolute inset-x-4 bottom-3 flex items-center gap-2">
      <Timeline isActive={isActive} accent={accent} />
      <VolumeControls accent={accent} />
    </div>
  );
}
