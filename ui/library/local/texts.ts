// Visible texts of the file import's staging box, Vietnamese first.
import type { Bilingual } from "../../shared/bilingual";

export const LOCAL_TEXT = {
  filesSelected: { vi: "file đã chọn", en: "file(s) selected" },
  addTo: { vi: "Thêm vào:", en: "Add to:" },
  newPlaylist: { vi: "+ Tạo playlist mới", en: "+ New playlist" },
  newPlaylistName: { vi: "Tên playlist mới…", en: "New playlist name…" },
  cancel: { vi: "Hủy", en: "Cancel" },
  save: { vi: "Lưu", en: "Save" },
  saving: { vi: "Đang lưu…", en: "Saving…" },
} satisfies Record<string, Bilingual>;
