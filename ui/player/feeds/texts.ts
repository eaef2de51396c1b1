// Visible texts of the shorts and channel video feeds, Vietnamese first and English second.
import type { Bilingual } from "../../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const FEED_TEXT = {
  // The shorts screen's own texts, as the screen names them.
  vietnamese: both("Vietnamese"),
  english: both("English"),
  previousVideo: both("Previous video"),
  nextVideo: both("Next video"),
  save: both("Save"),
  saved: both("Saved"),
  openInYoutube: both("Open in YouTube"),
  mute: both("Mute"),
  unmute: both("Unmute"),
  views: both(" views"),
  /** Exists in Vietnamese only. */
  nothingHere: both("Không có nội dung. Thử lại nhé."),
  shortsPlayer: { vi: "Trình phát video ngắn", en: "Shorts player" },
  loadingItem: { vi: "Đang tải video", en: "Loading video" },
  // The channel video feed.
  loading: { vi: "Đang tải...", en: "Loading..." },
  noVideos: { vi: "Không có video", en: "No videos" },
  saveToPlaylist: { vi: "Lưu vào playlist", en: "Save to playlist" },
  saveToPlaylistButton: both("Save to playlist"),
  cancel: { vi: "Hủy", en: "Cancel" },
  noPlaylists: { vi: "Chưa có playlist nào", en: "No playlists yet" },
  tracksUnit: { vi: "bài", en: "tracks" },
  savedNotice: { vi: "Đã lưu!", en: "Saved!" },
  playPause: { vi: "Phát / tạm dừng", en: "Play / pause" },
  loadingPlaylists: { vi: "Đang tải playlist", en: "Loading playlists" },
} satisfies Record<string, Bilingual>;
