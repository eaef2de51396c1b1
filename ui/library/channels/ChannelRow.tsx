import type { MouseEvent, ReactNode } from "react";
import { ChevronDown, Radio } from "lucide-react";
import { useLibrary, useSlice } from "../panel/libraryContext";

export interface ChannelRowProps {
  channelKey: string;
  name: string;
  second: string;
  accent: string;
  /** The hover card's extra line. */
  hoverExtra?: string;
  controls?: ReactNode;
  /** What the row shows when expanded. */
  expanded: ReactNode;
}

/**
 * One channel: selecting it tunes the player and toggles its expansion. The row's name is a
 * button (Enter and Space press it) and its controls are buttons beside it, never inside it; a
 * click anywhere else on the row selects too.
 */
export function ChannelRow({ channelKey, name, second, accent, hoverExtra = "", controls, expanded }: ChannelRowProps) {
  const { model, props, narrow } = useLibrary();
  const isExpanded = useSlice(model.frame.store, (s) => s.expandedChannel === channelKey);
  const selected = props.selectedChannelSlug === channelKey;

  const choose = () => {
    props.onSelectChannel(channelKey);
    model.frame.toggleChannel(channelKey);
  };
  const onEnter = (event: MouseEvent<HTMLElement>) => {
    if (narrow) return;
    const rect = event.currentTarget.getBoundingClientRect();
    model.hover.enter({ name, second, accent, extra: hoverExtra, rowCentre: rect.top + rect.height / 2 });
  };

  return (
    <li className="list-none">
      <div
        data-testid={"channel-" + channelKey}
        onClick={choose}
        onMouseEnter={onEnter}
        onMouseLeave={() => model.hover.leave()}
        className={"flex cursor-pointer items-center gap-2 rounded-xl px-2 py-2 hover:bg-white/10 " + (selected ? "bg-white/10" : "")}
      >
        <button type="button" aria-expanded={isExpanded} className="flex min-w-0 flex-1 items-center gap-2 text-left">
          <span className="flex size-8 shrink-0 items-center justify-center rounded-lg" style={{ background: accent }}>
            <Radio className="size-4 text-white" aria-hidden />
          </span>
          <span className="min-w-0 flex-1">
            <span className="block truncate text-sm font-medium">{name}</span>
            <span className="block truncate text-xs text-white/50">{second}</span>
          </span>
        </button>
        {controls}
        {selected && <span data-testid="selected-dot" className="size-2 shrink-0 rounded-full" style={{ background: accent }} />}
        <ChevronDown aria-hidden className={"size-4 shrink-0 text-white/50 transition-transform " + (isExpanded ? "rotate-180" : "")} />
      </div>
      {isExpanded && <div className="pb-2 pl-3">{expanded}</div>}
    </li>
  );
}
