// Visible texts of the player screen, Vietnamese first and English second.
import type { Bilingual } from "../../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const PLAYER_TEXT = {
  loadingMusic: { vi: "Đang tải nhạc…", en: "Loading music…" },
  channelHeading: { vi: "Kênh", en: "Channel" },
  playlistHeading: both("Playlist"),
  share: both("Share"),
  like: { vi: "Thích", en: "Like" },
  save: { vi: "Lưu", en: "Save" },
  saveToPlaylist: { vi: "Lưu vào Playlist", en: "Save to Playlist" },
  noPlaylists: {
    vi: "Chưa có playlist nào. Tạo playlist trong thư viện nhạc.",
    en: "No playlists yet. Create one in the music library.",
  },
  tracksUnit: { vi: "bài", en: "tracks" },
  loadingPlaylists: { vi: "Đang tải playlist", en: "Loading playlists" },
  close: { vi: "Đóng", en: "Close" },
  tapToUnmute: { vi: "Chạm để bật âm thanh", en: "Tap to unmute" },
  offline: {
    vi: "Không kết nối được dịch vụ nhạc. Sẽ tự thử lại.",
    en: "Can't reach the music service. Trying again shortly.",
  },
  showSidebar: { vi: "Hiện sidebar", en: "Show sidebar" },
  hideSidebar: { vi: "Ẩn sidebar", en: "Hide sidebar" },
  openLibrary: { vi: "Mở thư viện", en: "Open library" },
  localFile: both("Local file"),
  rewind: { vi: "Lùi 10 giây", en: "Back 10 seconds" },
  seek: { vi: "Tua", en: "Seek" },
  mute: { vi: "Tắt tiếng", en: "Mute" },
  unmute: { vi: "Bật tiếng", en: "Unmute" },
  volume: { vi: "Âm lượng", en: "Volume" },
  playPause: { vi: "Phát / tạm dừng", en: "Play / pause" },
  videoViewPlaceholder: { vi: "Chế độ xem video sẽ xuất hiện ở đây.", en: "The video view will appear here." },
} satisfies Record<string, Bilingual>;
