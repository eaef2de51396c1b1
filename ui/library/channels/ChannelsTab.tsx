import type { ReactNode } from "react";
import { Flag, Plus, Trash2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { formatCount } from "../panel/formats";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { PANEL_TEXT } from "../panel/texts";
import { findChannel } from "./channelLookup";
import { ChannelRow } from "./ChannelRow";
import { ChannelTrackList } from "./ChannelTrackList";
import type { BuiltInCategory, CommunityChannel, UserChannel } from "./channelTypes";
import { LikeButton } from "./LikeButton";
import { shownLikeState } from "./likes";
import { CHANNEL_TEXT } from "./texts";

function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section className="mb-3">
      <div className="mb-1 flex items-center justify-between px-1">
        <h3 className="text-[11px] font-bold tracking-wider text-white/50 uppercase">{title}</h3>
        {action}
      </div>
      <ul className="flex flex-col gap-0.5">{children}</ul>
    </section>
  );
}

function NowPlaying() {
  const { t } = useLanguage();
  const { model, props } = useLibrary();
  const users = useSlice(model.channels.store, (s) => s.userChannels);
  const community = useSlice(model.channels.store, (s) => s.community);
  const channel = findChannel(props.selectedChannelSlug, props.channels, users, community);
  if (!channel) return null;
  return (
    <div data-testid="now-playing" className="mb-3 rounded-xl border border-white/10 bg-black/20 px-3 py-2">
      <div className="text-[10px] font-bold tracking-wider text-white/50 uppercase">{t(CHANNEL_TEXT.nowPlaying)}</div>
      <div className="truncate text-sm font-semibold" style={{ color: channel.accent }}>
        {channel.name}
      </div>
    </div>
  );
}

function BuiltInRow({ channel }: { channel: BuiltInCategory }) {
  const { t } = useLanguage();
  const { model, props } = useLibrary();
  const plays = useSlice(model.channels.store, (s) => s.plays[channel.slug] ?? 0);
  const selected = props.selectedChannelSlug === channel.slug;
  return (
    <ChannelRow
      channelKey={channel.slug}
      name={channel.name}
      second={channel.label}
      accent={channel.accent}
      controls={
        <>
          <LikeButton channelKey={channel.slug} channelName={channel.name} likeTitle={CHANNEL_TEXT.like} />
          {!selected && plays > 0 && (
            <span data-testid={"plays-" + channel.slug} title={t(CHANNEL_TEXT.totalPlays)} className="shrink-0 text-[10px] text-white/60">
              {formatCount(plays)}▶
            </span>
          )}
        </>
      }
      expanded={<ChannelTrackList channelKey={channel.slug} accent={channel.accent} />}
    />
  );
}

function CommunityRow({ channel }: { channel: CommunityChannel }) {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const likes = useSlice(model.channels.store, (s) => shownLikeState(channel.id, s.likes, channel).totalLikes);
  const reported = useSlice(model.channels.store, (s) => s.reported === channel.id);
  const accent = channel.accent || "#4f46e5";
  const title = t(CHANNEL_TEXT.reportChannel);
  return (
    <ChannelRow
      channelKey={channel.id}
      name={channel.name}
      second={likes > 0 ? likes + " ♥" : t(CHANNEL_TEXT.communityChannel)}
      hoverExtra={likes > 0 ? likes + t(PANEL_TEXT.likesSuffix) : ""}
      accent={accent}
      controls={
        <>
          <LikeButton channelKey={channel.id} channelName={channel.name} likeTitle={CHANNEL_TEXT.likeChannel} />
          <button
            type="button"
            title={title}
            aria-label={title}
            data-reported={reported || undefined}
            onClick={(event) => {
              event.stopPropagation();
              model.dialogs.open({ kind: "report", channel });
            }}
            className={"rounded-md p-1 hover:bg-white/10 " + (reported ? "text-amber-400" : "text-white/50 hover:text-white")}
          >
            <Flag className="size-3.5" aria-hidden />
          </button>
        </>
      }
      expanded={<ChannelTrackList channelKey={channel.id} accent={accent} playlist={{ id: channel.id, name: channel.name }} />}
    />
  );
}

function UserRow({ channel }: { channel: UserChannel }) {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const title = t(CHANNEL_TEXT.deleteChannel);
  return (
    <ChannelRow
      channelKey={channel.id}
      name={channel.name}
      second={channel.label}
      accent={channel.accent}
      controls={
        <button
          type="button"
          title={title}
          aria-label={title}
          onClick={(event) => {
            event.stopPropagation();
            model.channels.deleteUserChannel(channel.id);
          }}
          className="rounded-md p-1 text-white/50 hover:bg-white/10 hover:text-white"
        >
          <Trash2 className="size-3.5" aria-hidden />
        </button>
      }
      expanded={<p className="py-2 text-xs text-white/50">{t(CHANNEL_TEXT.noTracksYet)}</p>}
    />
  );
}

export function ChannelsTab() {
  const { t } = useLanguage();
  const { model, props, accent } = useLibrary();
  const users = useSlice(model.channels.store, (s) => s.userChannels);
  const community = useSlice(model.channels.store, (s) => s.community);
  return (
    <div data-testid="channels-tab">
      <NowPlaying />
      <Section
        title={t(CHANNEL_TEXT.hotChannels)}
        action={
          <button type="button" onClick={() => model.dialogs.open({ kind: "allChannels" })} className="text-[11px] text-white/60 hover:text-white">
            {t(CHANNEL_TEXT.viewAll)}
          </button>
        }
      >
        {props.channels.map((channel) => (
          <BuiltInRow key={channel.slug} channel={channel} />
        ))}
      </Section>
      {community.length > 0 && (
        <Section title={t(CHANNEL_TEXT.communityChannels)}>
          {community.map((channel) => (
            <CommunityRow key={channel.id} channel={channel} />
          ))}
        </Section>
      )}
      {users.length > 0 && (
        <Section title={t(CHANNEL_TEXT.newChannels)}>
          {users.map((channel) => (
            <UserRow key={channel.id} channel={channel} />
          ))}
        </Section>
      )}
      <button
        type="button"
        onClick={() => model.dialogs.open({ kind: "createChannel" })}
        className="flex w-full items-center justify-center gap-1.5 rounded-xl border border-dashed border-white/20 px-3 py-2 text-xs font-semibold text-white/70 hover:text-white"
        style={{ borderColor: accent + "80" }}
      >
        <Plus className="size-3.5" aria-hidden />
        {t(CHANNEL_TEXT.createChannel)}
      </button>
    </div>
  );
}
