import { Music } from "lucide-react";
import { PLAYLIST_SLUG } from "../engine/types";
import { badgeText, type ChannelMeta } from "./channelMeta";

/** The channel's name or label near the top of the card, in the card's accent. */
export function ChannelBadge({ channelSlug, meta, accent }: { channelSlug: string; meta: ChannelMeta; accent: string }) {
  return (
    <div
      data-testid="channel-badge"
      className="absolute left-1/2 flex max-w-[80%] -translate-x-1/2 items-center gap-1.5 truncate rounded-full px-3 py-1 text-xs font-semibold"
      style={{ top: 88, color: accent, background: `${accent}20`, border: `1px solid ${accent}35` }}
    >
      {channelSlug === PLAYLIST_SLUG && <Music className="size-3 shrink-0" aria-hidden />}
      <span className="truncate">{badgeText(channelSlug, meta)}</span>
    </div>
  );
}
