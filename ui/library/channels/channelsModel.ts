// The channels the panel lists and what it knows about them: the user's own channels, the
// community list, like states, total plays, the like request in flight and the reported row.
import { createStore, type Store } from "../../shared/store";
import type { LikeState, ReportReason } from "../../api/communityClient";
import { STATS_SLUGS } from "../registries";
import type { LibraryServices } from "../panel/libraryServices";
import { communityChannelsOf } from "./channelLookup";
import type { CommunityChannel, UserChannel } from "./channelTypes";
import { flippedLike, likeStateOf, shownLikeState, type LikeMap } from "./likes";
import { makeUserChannel, readUserChannels, writeUserChannels } from "./userChannels";

export const REPORT_HIGHLIGHT_MS = 2000;

export interface ChannelsState {
  userChannels: UserChannel[];
  community: CommunityChannel[];
  likes: LikeMap;
  /** Channel key → the sum of its tracks' plays. */
  plays: Readonly<Record<string, number>>;
  /** The channels whose like request runs: at most one request per channel at a time. */
  pendingLikes: ReadonlySet<string>;
  /** The community channel whose report was just sent (its button is highlighted). */
  reported: string | null;
}

export type ChannelsStore = Store<ChannelsState>;

export function createChannelsModel(services: LibraryServices) {
  const store: ChannelsStore = createStore<ChannelsState>({
    userChannels: [],
    community: [],
    likes: {},
    plays: {},
    pendingLikes: new Set(),
    reported: null,
  });
  const state = () => store.get();

  function setCommunityEntry(key: string, like: LikeState) {
    store.set((s) => ({
      likes: { ...s.likes, [key]: like },
      community: s.community.map((c) => (c.id === key ? { ...c, ...like } : c)),
    }));
  }

  /** Once at mount: the stored user channels, then the community list and its like counts. */
  async function load(userId: string | null) {
    store.set({ userChannels: readUserChannels(services.storage) });
    const uid = userId ?? undefined;
    try {
      const community = communityChannelsOf(await services.community.listPublicChannels(uid));
      if (community.length === 0) return;
      store.set({ community });
      const stats = await services.community.fetchChannelStats([...STATS_SLUGS], uid);
      store.set((s) => ({ likes: { ...s.likes, ...stats } }));
    } catch {
      // An unreachable service leaves the lists as they are.
    }
  }

  /** Shows the flipped state at once; the reply settles it, a failure puts the old one back. */
  async function toggleLike(key: string) {
    if (state().pendingLikes.has(key)) return;
    const community = state().community.find((c) => c.id === key);
    const before = shownLikeState(key, state().likes, community);
    store.set((s) => ({ pendingLikes: new Set(s.pendingLikes).add(key) }));
    setCommunityEntry(key, flippedLike(before));
    try {
      const reply = likeStateOf(await services.community.toggleChannelLike(key, before.hasLiked));
      if (!reply) throw new Error("unusable like reply");
      setCommunityEntry(key, reply);
    } catch {
      setCommunityEntry(key, before);
    } finally {
      store.set((s) => {
        const pendingLikes = new Set(s.pendingLikes);
        pendingLikes.delete(key);
        return { pendingLikes };
      });
    }
  }

  function createUserChannel(name: string, label: string, accent: string): boolean {
    const channel = makeUserChannel(name, label, accent, services.now());
    if (!channel) return false;
    const userChannels = [channel, ...state().userChannels];
    store.set({ userChannels });
    writeUserChannels(services.storage, userChannels);
    return true;
  }

  function deleteUserChannel(id: string) {
    const userChannels = state().userChannels.filter((c) => c.id !== id);
    store.set({ userChannels });
    writeUserChannels(services.storage, userChannels);
  }

  function setTotalPlays(key: string, total: number) {
    store.set((s) => ({ plays: { ...s.plays, [key]: total } }));
  }

  /**
   * Sends a report; once the request completes, whatever its status, the row is highlighted for
   * two seconds. A request that cannot complete rejects and highlights nothing.
   */
  async function report(channel: CommunityChannel, reason: ReportReason, details: string, onDone: () => void) {
    await services.community.reportChannel(channel.id, channel.name, reason, details);
    store.set({ reported: channel.id });
    setTimeout(() => {
      store.set((s) => (s.reported === channel.id ? { reported: null } : {}));
      onDone();
    }, REPORT_HIGHLIGHT_MS);
  }

  /** After a publish: the new public list, and a like state for the new channel. */
  function replaceCommunity(list: readonly unknown[], newChannelId: string) {
    const community = communityChannelsOf(list);
    store.set((s) => ({
      community,
      likes: s.likes[newChannelId] ? s.likes : { ...s.likes, [newChannelId]: { totalLikes: 0, hasLiked: false } },
    }));
  }

  function removeCommunity(channelId: string) {
    store.set((s) => ({ community: s.community.filter((c) => c.id !== channelId) }));
  }

  return {
    store,
    load,
    toggleLike,
    createUserChannel,
    deleteUserChannel,
    setTotalPlays,
    report,
    replaceCommunity,
    removeCommunity,
  };
}

export type ChannelsModel = ReturnType<typeof createChannelsModel>;
