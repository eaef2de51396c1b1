// Visible texts of the import tab, Vietnamese first.
import type { Bilingual } from "../../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const LINK_TEXT = {
  hintStart: {
    vi: "Để lấy file âm thanh, bạn có thể tìm kiếm trên Google với các từ khóa như: ",
    en: "To get audio files, search Google for keywords like ",
  },
  keywordOne: both("“YouTube to MP3”"),
  or: { vi: " hoặc ", en: " or " },
  keywordTwo: both("“TikTok audio downloader”"),
  hintEnd: {
    vi: ", sau đó lưu file về máy và tải lên đây.",
    en: ", then save the file to your device and upload it here.",
  },
  uploadMp3: { vi: "Tải file MP3 lên playlist", en: "Upload MP3 to playlist" },
  youtubeTitle: { vi: "Thêm video YouTube vào playlist", en: "Add YouTube video to playlist" },
  youtubeHint: {
    vi: "Dán link YouTube — video sẽ phát trực tiếp trong playlist của bạn.",
    en: "Paste a YouTube link — the video plays directly in your playlist.",
  },
  youtubePlaceholder: both("https://www.youtube.com/watch?v=..."),
  facebookTitle: { vi: "Thêm Facebook Reel vào playlist", en: "Add Facebook Reel to playlist" },
  facebookHint: {
    vi: "Dán link Facebook Reel — video phát trực tiếp trong playlist của bạn.",
    en: "Paste a Facebook Reel link — the video plays directly in your playlist.",
  },
  facebookPlaceholder: both("https://www.facebook.com/reel/123... hoặc watch/?v=..."),
  playNow: { vi: "Phát ngay", en: "Play now" },
  addToPlaylist: { vi: "Thêm vào playlist", en: "Add to playlist" },
} satisfies Record<string, Bilingual>;
