// Thirteen bars that dance while the track plays and rest low otherwise.
import { useRef } from "react";
import { usePacedMotion } from "./pacedMotion";

const PLAYING_HEIGHTS = [4, 7, 10, 6, 9, 5, 8, 4, 6, 7, 5, 8, 4].map((units) => units * 2.5);
const RESTING_HEIGHT = 4;

export function SoundBars({ accent, playing }: { accent: string; playing: boolean }) {
  const bars = useRef<HTMLDivElement>(null);
  usePacedMotion(bars, playing);
  return (
    <div ref={bars} data-testid="sound-bars" className="flex h-8 items-end gap-[3px]" aria-hidden>
      {PLAYING_HEIGHTS.map((height, i) => (
        <div
          key={i}
          className="w-[3px] origin-bottom rounded-full"
          style={{
            height: playing ? height : RESTING_HEIGHT,
            background: accent,
            transition: "height 0.2s",
            animation: playing ? `soundBar 0.6s ease-in-out ${0.06 * i}s infinite alternate` : undefined,
          }}
        />
      ))}
    </div>
  );
}
