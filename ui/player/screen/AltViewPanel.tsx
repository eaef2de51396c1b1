import type { Playlist } from "../../api/communityClient";
import { raisePlaylistsUpdated } from "../../api/playlistEvents";
import type { Track } from "../../shared/track";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { ChannelVideoFeed } from "../feeds/ChannelVideoFeed";
import { ShortsFeed } from "../feeds/ShortsFeed";
import { PLAYER_TEXT } from "./texts";

// The service client is loaded on use: the screen itself stays free of the sign-in set-up.
const community = async () => (await import("../../api/clients")).communityService;
const listPlaylists = async (): Promise<Playlist[]> => (await community()).listPlaylists();
const addTrack = async (playlistId: string, track: Track) => (await community()).addTrackToPlaylist(playlistId, track, true);
// The engine reloads the user's playlists on the change event.
const reloadPlaylists = () => raisePlaylistsUpdated(window);

/** The frame of the shorts and channel video views, right of the library panel. */
export function AltViewPanel({ left }: { left: number }) {
  const { t } = useLanguage();
  const actions = usePlayerActions();
  const view = usePlayerState((s) => s.view);
  const playlists = usePlayerState((s) => s.playlists);
  return (
    <section data-testid="alt-view" data-view={view} className="absolute inset-y-0 right-0 z-[200] bg-[#06060f]" style={{ left }}>
      {view === "shorts" && <ShortsFeed />}
      {view === "tiktok" && (
        <ChannelVideoFeed playlists={playlists} listPlaylists={listPlaylists} addTrack={addTrack} reloadPlaylists={reloadPlaylists} />
      )}
      <button
        type="button"
        onClick={() => actions.setView("library")}
        className="absolute top-3 right-3 z-20 rounded-full bg-white/10 px-3 py-1.5 text-xs font-semibold text-white hover:bg-white/20"
      >
        {"✕ " + t(PLAYER_TEXT.close)}
      </button>
    </section>
  );
}
