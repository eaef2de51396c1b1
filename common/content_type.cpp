/*
 * Identifies file formats in two ways: by matching the first bytes against an ordered signature
 * table, and by looking up a path's lower-cased extension in a table the caller supplies. Each
 * signature needs its lead at offset zero and its inner part at its own offset. So RIFF files
 * split into WebP and WAV by the bytes at 8, and MP4 boxes are found by "ftyp" at 4. Input too
 * short for a signature simply does not match it.
 */
#include "common/content_type.hpp"

#include <array>

#include "common/ascii_text.hpp"

namespace kavun {
namespace {

// `lead` at the start and `inner` at `offset` (either may be empty).
struct Signature {
  std::string_view lead;
  std::string_view inner;
  size_t offset;
  SniffedType sniffed;
};

bool has_at(std::string_view text, std::string_view part, size_t at) {
  // The size test comes first, so substr is never asked to start past the end, which would throw.
  return text.size() >= at + part.size() && text.substr(at, part.size()) == part;
}

// First match wins: the MP4 audio brands come before the generic "ftyp" box.
constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1A\n", "", 0, {"image/png", "png"}},
    Signature{"\xFF\xD8\xFF", "", 0, {"image/jpeg", "jpg"}},
    Signature{"GIF87a", "", 0, {"image/gif", "gif"}},
    Signature{"GIF89a", "", 0, {"image/gif", "gif"}},
    Signature{"RIFF", "WEBP", 8, {"image/webp", "webp"}},
    Signature{"ID3", "", 0, {"audio/mpeg", "mp3"}},
    Signature{"fLaC", "", 0, {"audio/flac", "flac"}},
    Signature{"OggS", "", 0, {"audio/ogg", "ogg"}},
    Signature{"RIFF", "WAVE", 8, {"audio/wav", "wav"}},
    Signature{"", "ftypM4A", 4, {"audio/mp4", "m4a"}},
    Signature{"", "ftypM4B", 4, {"audio/mp4", "m4a"}},
    Signature{"", "ftyp", 4, {"video/mp4", "mp4"}},
    Signature{"\x1A\x45\xDF\xA3", "", 0, {"video/webm", "webm"}},
    Signature{"%PDF-", "", 0, {"application/pdf", "pdf"}},
    Signature{"wOFF", "", 0, {"font/woff", "woff"}},
    Signature{"wOF2", "", 0, {"font/woff2", "woff2"}},
};

}  // namespace

std::optional<SniffedType> sniff_signature(std::string_view head) {
  for (const auto& signature : kSignatures) {
    if (has_at(head, signature.lead, 0) && has_at(head, signature.inner, signature.offset)) {
      return signature.sniffed;
    }
  }
  return std::nullopt;
}

bool is_mpeg_audio_frame(std::string_view head) {
  // 0xFF plus the top three bits of the next byte make the 11 sync bits.
  return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
         (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
}

std::string lower_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "x/Song.MP3"
  // gives "mp3".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return ascii_lower(path.substr(dot + 1));
}

std::optional<std::string_view> type_by_extension(std::string_view path,
                                                  std::span<const ExtensionType> table) {
  const std::string extension = lower_extension(path);
  // Without an extension nothing is answered, even if the table holds an entry with an empty
  // extension.
  if (extension.empty()) return std::nullopt;
  for (const auto& entry : table) {
    if (entry.extension == extension) return entry.type;
  }
  return std::nullopt;
}

}  // namespace kavun
