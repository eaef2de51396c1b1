#pragma once
// Telling a file's type: from the signature in its first bytes, and from its name's extension
// looked up in a table. Which of the two wins, and which table applies, each server decides.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavun {

// A format known by its leading bytes: its type and the usual extension of its files.
struct SniffedType {
  std::string_view type;
  std::string_view extension;
};

// The format whose signature the first bytes carry (PNG, JPEG, GIF, WebP, MP3 with a tag, FLAC,
// Ogg, WAV, MP4 and M4A, WebM, PDF, web fonts); nothing for other bytes. 16 bytes are enough.
std::optional<SniffedType> sniff_signature(std::string_view head);

// An MPEG audio frame with no tag in front, told only by its 11 set sync bits: weak evidence
// (a UTF-16 byte order mark passes too), so only for places that expect audio.
bool is_mpeg_audio_frame(std::string_view head);

struct ExtensionType {
  std::string_view extension;  // lower case, without the dot
  std::string_view type;
};

// The lower-case extension of a path's last segment, without the dot; empty when it has none.
std::string lower_extension(std::string_view path);

// The type `table` gives the path's extension, in any case; nothing when the table lacks it.
std::optional<std::string_view> type_by_extension(std::string_view path,
                                                  std::span<const ExtensionType> table);

}  // namespace kavun
