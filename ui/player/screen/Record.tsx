import { Pause, Play } from "lucide-react";
import { useRef } from "react";
import { useLanguage } from "../../shared/language/languageContext";
import type { Pop } from "./usePop";
import { usePacedMotion } from "./pacedMotion";
import { PLAYER_TEXT } from "./texts";

const GROOVES = [60, 80, 100, 120, 140, 160, 180];

function RecordCentre({ accent, withCover }: { accent: string; withCover: boolean }) {
  if (withCover) return <div className="absolute size-3 rounded-full bg-black" />;
  return (
    <div className="absolute flex size-16 items-center justify-center rounded-full bg-[#151515] shadow-inner">
      <div
        className="flex size-11 items-center justify-center rounded-full"
        style={{
          background: `radial-gradient(circle, ${accent}40, ${accent}15)`,
          border: `1.5px solid ${accent}50`,
        }}
      >
        <div className="size-1.5 rounded-full bg-white/80" />
      </div>
    </div>
  );
}

/** The spinning record of an audio card; a click toggles playing. */
export function Record({
  thumbnailUrl,
  accent,
  diameter,
  spinning,
  pop,
  onClick,
}: {
  thumbnailUrl: string | undefined;
  accent: string;
  diameter: number;
  spinning: boolean;
  pop: Pop | null;
  onClick(): void;
}) {
  const { t } = useLanguage();
  const disc = useRef<HTMLDivElement>(null);
  usePacedMotion(disc, spinning);
  const PopIcon = pop?.symbol === "pause" ? Pause : Play;
  return (
    <button
      type="button"
      data-testid="record"
      aria-label={t(PLAYER_TEXT.playPause)}
      onClick={onClick}
      className="relative flex items-center justify-center rounded-full shadow-2xl"
      style={{ width: diameter, height: diameter }}
    >
      {/* Only the picture turns. The grooves, the rim and the centre are circles about the
          turning point, so they are drawn still above it: a turned circle looks the same, and
          the web view draws a turned border far more slowly than a still one. The still square
          around the picture bounds what a turn repaints, which for a turned square would reach
          up to twice its area. */}
      <div className="absolute inset-0 overflow-hidden">
        <div
          ref={disc}
          data-testid="record-disc"
          className="absolute inset-0 rounded-full"
          style={{
            willChange: spinning ? "transform" : undefined,
            background: thumbnailUrl
              ? `center / cover no-repeat url(${JSON.stringify(thumbnailUrl)})`
              : "radial-gradient(circle at 35% 35%, #2d2d2d, #111)",
            animation: spinning ? "vinylSpin 10s linear infinite" : undefined,
          }}
        />
      </div>
      <div
        className="pointer-events-none absolute inset-0 flex items-center justify-center rounded-full"
        style={{ border: "3px solid rgba(255,255,255,0.08)" }}
      >
        {GROOVES.map((size) => (
          <div key={size} className="absolute rounded-full border border-white/[0.06]" style={{ width: size, height: size }} />
        ))}
        <RecordCentre accent={accent} withCover={Boolean(thumbnailUrl)} />
      </div>
      {pop && (
        <div key={pop.serial} className="pointer-events-none absolute inset-0 flex items-center justify-center">
          <div
            data-testid="record-pop"
            data-symbol={pop.symbol}
            className="flex size-16 items-center justify-center rounded-full bg-black/50 text-white"
            style={{ animation: "videoIconPop 0.8s ease-out forwards" }}
          >
            <PopIcon className="size-8 fill-white" aria-hidden />
          </div>
        </div>
      )}
    </button>
  );
}
