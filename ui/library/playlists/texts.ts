// Visible texts of the playlists tab and its dialogs, Vietnamese first.
import type { Bilingual } from "../../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const PLAYLIST_TEXT = {
  myPlaylists: { vi: "Playlist của tôi", en: "My Playlists" },
  files: both("Files"),
  filesTitle: { vi: "Thêm file nhạc vào playlist", en: "Add audio files to playlist" },
  newPlaylist: both("Playlist"),
  loading: { vi: "Đang tải playlist", en: "Loading playlists" },
  noPlaylists: { vi: "Chưa có playlist nào", en: "No playlists yet" },
  noPlaylistsHint: { vi: "Tạo playlist để lưu nhạc yêu thích", en: "Create a playlist to save your favorite tracks" },
  notSignedIn: { vi: "Chưa đăng nhập", en: "Not signed in" },
  signInHint: { vi: "Đăng nhập để xem playlist của bạn", en: "Sign in to see your playlists" },
  signIn: { vi: "Đăng nhập", en: "Sign in" },
  // Create
  namePlaceholder: { vi: "Tên playlist…", en: "Playlist name…" },
  create: { vi: "Tạo", en: "Create" },
  cancel: { vi: "Hủy", en: "Cancel" },
  // Row
  tracksUnit: { vi: "bài", en: "tracks" },
  publish: { vi: "Đăng làm kênh công khai", en: "Publish as channel" },
  unpublish: { vi: "Đang công khai — bấm để gỡ xuống", en: "Public — click to unpublish" },
  play: { vi: "Phát playlist", en: "Play playlist" },
  deletePlaylist: { vi: "Xóa playlist", en: "Delete playlist" },
  shuffle: { vi: "Xáo trộn", en: "Shuffle" },
  shuffleOn: { vi: "Shuffle đang BẬT", en: "Shuffle ON" },
  shuffleOff: { vi: "Shuffle đang TẮT", en: "Shuffle OFF" },
  filterPlaceholder: { vi: "Tìm trong playlist…", en: "Search tracks…" },
  emptyPlaylist: { vi: "Playlist trống", en: "Empty playlist" },
  localFile: { vi: "File local", en: "Local file" },
  removeTrack: { vi: "Xóa khỏi playlist", en: "Remove from playlist" },
  rename: { vi: "Đổi tên", en: "Rename" },
  addToAnother: { vi: "Thêm vào playlist khác", en: "Add to another playlist" },
  // Delete
  deleteTitle: { vi: "Xóa playlist?", en: "Delete playlist?" },
  deleteWarning: {
    vi: "Hành động này không thể hoàn tác. Playlist sẽ bị xóa vĩnh viễn.",
    en: "This action cannot be undone. The playlist will be permanently deleted.",
  },
  delete: { vi: "Xóa", en: "Delete" },
  // Add to Playlist
  addTitle: { vi: "Thêm vào Playlist", en: "Add to Playlist" },
  noPlaylistsCreateFirst: { vi: "Chưa có playlist. Tạo playlist trước.", en: "No playlists. Create one first." },
  tracksEnglish: both(" tracks"),
  close: { vi: "Đóng", en: "Close" },
  // Publish
  publishTitle: { vi: "Đăng làm kênh cộng đồng", en: "Publish as Community Channel" },
  channelName: { vi: "Tên kênh *", en: "Channel name *" },
  channelNamePlaceholder: { vi: "Tên kênh…", en: "Channel name…" },
  description: { vi: "Mô tả", en: "Description" },
  descriptionPlaceholder: { vi: "Mô tả ngắn về kênh…", en: "Short description…" },
  genre: { vi: "Thể loại", en: "Genre" },
  mood: { vi: "Tâm trạng", en: "Mood" },
  tags: { vi: "Tags (phân cách bằng dấu phẩy)", en: "Tags (comma-separated)" },
  tagsPlaceholder: { vi: "e.g. nhạc chill, study, lofi…", en: "e.g. chill, study, lofi…" },
  channelColour: { vi: "Màu sắc kênh", en: "Channel color" },
  publishButton: { vi: "Đăng kênh", en: "Publish" },
} satisfies Record<string, Bilingual>;
