// Visible texts of the library panel's frame and shared dialogs, Vietnamese first.
import type { Bilingual } from "../../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const PANEL_TEXT = {
  productName: both("Kavun Music"),
  subtitle: both("SOUND DECK"),
  close: { vi: "Đóng", en: "Close" },
  shorts: both("Shorts"),
  tiktokMusic: both("TikTok Music"),
  library: { vi: "Thư viện nhạc", en: "Music library" },
  resize: { vi: "Kéo để đổi độ rộng", en: "Drag to resize" },
  tabs: {
    playlists: both("Playlist"),
    channels: { vi: "Kênh", en: "Channel" },
    search: { vi: "Tìm", en: "Search" },
    import: both("Import"),
  },
  cancel: { vi: "Hủy", en: "Cancel" },
  tracksWord: { vi: "bài hát", en: "tracks" },
  likesSuffix: both(" ♥ likes"),
} satisfies Record<string, Bilingual | Record<string, Bilingual>>;
