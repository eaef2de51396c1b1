import { useLibrary, useSlice } from "./libraryContext";
import { HOVER_GAP, HOVER_RISE } from "./hoverModel";

/** The card beside the panel for the row under the pointer (wide windows). */
export function HoverCard({ panelRight }: { panelRight: number }) {
  const { model } = useLibrary();
  const card = useSlice(model.hover.store, (s) => s.card);
  if (!card) return null;
  return (
    <div
      data-testid="library-hover-card"
      role="tooltip"
      style={{ left: panelRight + HOVER_GAP, top: card.rowCentre - HOVER_RISE }}
      className="pointer-events-none fixed z-[80] w-56 overflow-hidden rounded-xl border border-white/10 bg-[#0b0f1f]/95 text-white shadow-2xl backdrop-blur"
    >
      <div className="h-1.5" style={{ background: card.accent }} />
      <div className="px-3 py-2">
        <div className="truncate text-sm font-semibold">{card.name}</div>
        {card.second && <div className="truncate text-xs text-white/60">{card.second}</div>}
        {card.extra && <div className="mt-1 text-xs text-white/80">{card.extra}</div>}
      </div>
    </div>
  );
}
