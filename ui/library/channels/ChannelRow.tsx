import type { KeyboardEvent, MouseEvent, ReactNode } from "react";
import { ChevronDown, Radio } from "lucide-react";
import { useLanguage } from "../../shell/language/languageContext";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { CHANNEL_TEXT } from "./texts";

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

/** One channel: selecting it tunes the player and toggles its expansion. */
export function ChannelRow({ channelKey, name, second, accent, hoverExtra = "", controls, expanded }: ChannelRowProps) {
  const { t } = useLanguage();
  const { model, props, narrow } = useLibrary();
  const isExpanded = useSlice(model.frame.store, (s) => s.expandedChannel === channelKey);
  const selected = props.selectedChannelSlug === channelKey;

  const choose = () => {
    props.onSelectChannel(channelKey);
    model.frame.toggleChannel(channelKey);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    choose();
  };
  const onEnter = (event: MouseEvent<HTMLElement>) => {
    if (narrow) return;
    const rect = event.currentTarget.getBoundingClientRect();
    model.hover.enter({ name, second, accent, extra: hoverExtra, rowCentre: rect.top + rect.height / 2 });
  };

  return (
    <li className="list-none">
      <div
        role="button"
        tabIndex={0}
        aria-expanded={isExpanded}
        data-testid={"channel-" + channelKey}
        onClick={choose}
        onKeyDown={onKeyDown}
        onMouseEnter={onEnter}
        onMouseLeave={() => model.hover.leave()}
        className={"flex cursor-pointer items-center gap-2 rounded-xl px-2 py-2 hover:bg-white/10 " + (selected ? "bg-white/10" : "")}
      >
        <span className="flex size-8 shrink-0 items-center justify-center rounded-lg" style={{ background: accent }}>
          <Radio className="size-4 text-white" aria-hidden />
        </span>
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm font-medium">{name}</span>
          <span className="block truncate text-xs text-white/50">{second}</span>
        </span>
        {controls}
        {selected && <span data-testid="selected-dot" className="size-2 shrink-0 rounded-full" style={{ background: accent }} />}
        <ChevronDown
          aria-label={t(CHANNEL_TEXT.expand)}
          className={"size-4 shrink-0 text-white/50 transition-transform " + (isExpanded ? "rotate-180" : "")}
        />
      </div>
      {isExpanded && <div className="pb-2 pl-3">{expanded}</div>}
    </li>
  );
}
