// Visible texts of the search tab, Vietnamese first.
import type { Bilingual } from "../../shared/bilingual";

export const SEARCH_TEXT = {
  placeholder: { vi: "Tìm bài hát trên YouTube…", en: "Search YouTube…" },
  search: { vi: "Tìm", en: "Search" },
  searching: { vi: "Đang tìm kiếm…", en: "Searching YouTube…" },
  failed: { vi: "Tìm kiếm thất bại", en: "Search failed" },
  noResults: { vi: "Không tìm thấy kết quả", en: "No results found" },
  emptyTitle: { vi: "Tìm kiếm trên YouTube", en: "Search YouTube" },
  emptyHint: {
    vi: "Tìm bài hát bất kỳ, chọn và thêm vào playlist hoặc phát ngay",
    en: "Search any song, select it and play or add to playlist",
  },
  play: { vi: "Phát", en: "Play" },
  addToPlaylist: { vi: "Thêm vào playlist", en: "Add to playlist" },
  added: { vi: "Đã thêm rồi", en: "Added" },
} satisfies Record<string, Bilingual>;
