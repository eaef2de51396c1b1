// Visible texts of the channels tab and its dialogs, Vietnamese first.
import type { Bilingual } from "../../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const CHANNEL_TEXT = {
  nowPlaying: { vi: "Đang phát", en: "Now Playing" },
  hotChannels: { vi: "Kênh Nổi Bật", en: "Hot Channels" },
  viewAll: { vi: "Xem tất cả", en: "View All" },
  communityChannels: { vi: "Kênh Cộng Đồng", en: "Community Channels" },
  newChannels: { vi: "Kênh Mới", en: "New Channels" },
  createChannel: { vi: "Tạo kênh mới", en: "Create Channel" },
  like: { vi: "Thích kênh", en: "Like" },
  likeChannel: { vi: "Thích kênh", en: "Like channel" },
  unlike: { vi: "Bỏ thích", en: "Unlike" },
  totalPlays: { vi: "Tổng lượt nghe", en: "Total plays" },
  communityChannel: { vi: "kênh cộng đồng", en: "community channel" },
  reportChannel: { vi: "Báo cáo kênh này", en: "Report this channel" },
  deleteChannel: { vi: "Xóa kênh", en: "Delete channel" },
  noTracksYet: {
    vi: "Kênh chưa có bài hát. Thêm từ playlist của bạn.",
    en: "No tracks yet. Add tracks from your playlists.",
  },
  // The track list is English in both languages.
  noTracks: both("No tracks"),
  playAll: both("Play all ("),
  unknown: both("Unknown"),
  plays: both(" plays"),
  loadingTracks: { vi: "Đang tải bài hát", en: "Loading tracks" },
  // All Channels
  allChannels: { vi: "Tất cả kênh", en: "All Channels" },
  searchChannels: { vi: "Tìm channel…", en: "Search channels…" },
  noResults: { vi: "Không tìm thấy", en: "No results" },
  prev: { vi: "Trước", en: "Prev" },
  next: { vi: "Sau", en: "Next" },
  // Create Channel
  channelName: { vi: "Tên kênh *", en: "Channel name *" },
  channelNamePlaceholder: { vi: "Ví dụ: Nhạc của tôi", en: "e.g. My Station" },
  label: { vi: "Nhãn (tuỳ chọn)", en: "Label (optional)" },
  labelPlaceholder: { vi: "Mô tả ngắn…", en: "Short description…" },
  colour: { vi: "Màu sắc", en: "Color" },
  create: { vi: "Tạo kênh", en: "Create" },
  // Report
  reportTitle: { vi: "Báo cáo kênh", en: "Report Channel" },
  reporting: { vi: "Báo cáo kênh: ", en: "Reporting: " },
  reason: { vi: "Lý do *", en: "Reason *" },
  details: { vi: "Chi tiết (tuỳ chọn)", en: "Details (optional)" },
  detailsPlaceholder: { vi: "Mô tả thêm...", en: "Additional description..." },
  submitReport: { vi: "Gửi báo cáo", en: "Submit report" },
  sending: both("..."),
  reportSubmitted: { vi: "Đã gửi báo cáo", en: "Report submitted" },
  thanks: { vi: "Cảm ơn bạn đã phản hồi.", en: "Thank you for your feedback." },
} satisfies Record<string, Bilingual>;

export const REPORT_REASONS: ReadonlyArray<{ value: "" | "inappropriate" | "spam" | "copyright" | "offensive" | "other"; text: Bilingual }> = [
  { value: "", text: { vi: "-- Chọn lý do --", en: "-- Select reason --" } },
  { value: "inappropriate", text: { vi: "Nội dung không phù hợp", en: "Inappropriate content" } },
  { value: "spam", text: { vi: "Spam hoặc lừa đảo", en: "Spam or scam" } },
  { value: "copyright", text: { vi: "Vi phạm bản quyền", en: "Copyright violation" } },
  { value: "offensive", text: { vi: "Nội dung xúc phạm", en: "Offensive content" } },
  { value: "other", text: { vi: "Lý do khác", en: "Other" } },
];
