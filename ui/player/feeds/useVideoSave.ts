// Saving a channel video into one of the user's cloud playlists: the sheet's target, the
// playlists it lists (the player's, else asked for), the ids saved during this visit and the
// short "saved" notice.
import { useCallback, useEffect, useRef, useState } from "react";
import { videoItemToTrack, type VideoItem } from "../../library/trackMapping";
import type { Playlist } from "../../api/communityClient";
import type { Track } from "../../shared/track";

export const SAVED_NOTICE_MS = 2000;

export interface VideoSaveDeps {
  /** The user's playlists as the player holds them. */
  playlists: Playlist[];
  listPlaylists(): Promise<Playlist[]>;
  addTrack(playlistId: string, track: Track): Promise<void>;
  /** Asks the player to load the playlists again. */
  reloadPlaylists(): void;
}

export function useVideoSave(deps: VideoSaveDeps) {
  const [target, setTarget] = useState<VideoItem | null>(null);
  const [requested, setRequested] = useState<Playlist[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [savedIds, setSavedIds] = useState<ReadonlySet<string>>(new Set());
  const [notice, setNotice] = useState(false);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef(deps);
  useEffect(() => {
    latest.current = deps;
  });
  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  const open = useCallback((item: VideoItem) => {
    setTarget(item);
    if (latest.current.playlists.length > 0) return;
    setLoading(true);
    latest.current
      .listPlaylists()
      .then(setRequested, () => setRequested([]))
      .finally(() => setLoading(false));
  }, []);

  const close = useCallback(() => setTarget(null), []);

  const save = useCallback(
    async (playlistId: string) => {
      if (!target) return;
      try {
        await latest.current.addTrack(playlistId, videoItemToTrack(target));
      } catch {
        return; // The sheet stays open; nothing is shown.
      }
      setSavedIds((ids) => new Set(ids).add(target.id));
      setTarget(null);
      setNotice(true);
      clearTimeout(noticeTimer.current);
      noticeTimer.current = setTimeout(() => setNotice(false), SAVED_NOTICE_MS);
      latest.current.reloadPlaylists();
    },
    [target],
  );

  const playlists = deps.playlists.length > 0 ? deps.playlists : (requested ?? []);
  return { target, open, close, save, playlists, loading, savedIds, notice };
}

export type VideoSave = ReturnType<typeof useVideoSave>;
