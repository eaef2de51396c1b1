// Three faint rings around the active card, pulsing while it plays.
import { useRef } from "react";
import { usePacedMotion } from "./pacedMotion";

const RING_ALPHAS = ["25", "15", "08"];

// The rings grow by 4 % over more than a second, under a pixel per tick, yet each move
// repaints all the card they span: they move on every third tick of the motion clock.
const RING_TICKS = 3;

export function AmbientRings({ accent, playing }: { accent: string; playing: boolean }) {
  const rings = useRef<HTMLDivElement>(null);
  usePacedMotion(rings, playing, { everyTicks: RING_TICKS });
  return (
    <div ref={rings} className="pointer-events-none absolute inset-0" aria-hidden>
      {RING_ALPHAS.map((alpha, n) => {
        const i = n + 1;
        const diameter = 220 + 90 * i;
        return (
          <div
            key={i}
            data-testid="ambient-ring"
            className="absolute rounded-full"
            style={{
              width: diameter,
              height: diameter,
              // Centred by offsets, since the pulse animation owns the transform.
              left: `calc(50% - ${diameter / 2}px)`,
              top: `calc(50% - ${diameter / 2}px)`,
              border: `1px solid ${accent}${alpha}`,
              animation: playing ? `ambientPulse ${2 + 0.4 * i}s ease-in-out ${0.3 * i}s infinite` : undefined,
              // With accelerated compositing each pulsing ring is a layer of its own.
              willChange: playing ? "transform, opacity" : undefined,
            }}
          />
        );
      })}
    </div>
  );
}
