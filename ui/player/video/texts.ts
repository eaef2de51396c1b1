// Visible texts of the embedded players, Vietnamese first and English second.
import type { Bilingual } from "../../shared/bilingual";

export const VIDEO_TEXT = {
  play: { vi: "Phát video", en: "Play video" },
  maximise: { vi: "Phóng to", en: "Maximise" },
  minimise: { vi: "Thu nhỏ", en: "Minimise" },
  previousTrack: { vi: "Bài trước", en: "Previous track" },
  nextTrack: { vi: "Bài tiếp theo", en: "Next track" },
  like: { vi: "Thích", en: "Like" },
  save: { vi: "Lưu vào Playlist", en: "Save to Playlist" },
  youtubePlayer: { vi: "Trình phát YouTube", en: "YouTube player" },
  facebookPlayer: { vi: "Trình phát Facebook", en: "Facebook player" },
  tiktokPlayer: { vi: "Trình phát TikTok", en: "TikTok player" },
} satisfies Record<string, Bilingual>;
