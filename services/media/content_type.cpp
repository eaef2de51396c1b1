/*
 * Names a file's content type. The extension table comes first, then image signatures in the first
 * bytes, then audio and video signatures or an untagged MPEG audio frame, and
 * application/octet-stream when none match.
 */
#include "media/content_type.hpp"

#include <array>

namespace kavun::services::media {
namespace {

// jpg and jpeg both map to image/jpeg, and only the text type carries a charset.
constexpr std::array<ExtensionType, 14> kByExtension = {{
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"mp4", "video/mp4"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"flac", "audio/flac"},
    {"webm", "video/webm"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"webp", "image/webp"},
    {"gif", "image/gif"},
    {"json", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
}};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// A signature counts only if its type is audio or video. The MPEG frame test runs last, for bytes
// with no container signature.
std::optional<SniffedType> sniff_audio_video(std::string_view head) {
  if (const auto sniffed = sniff_signature(head);
      sniffed && (starts_with(sniffed->type, "audio/") || starts_with(sniffed->type, "video/"))) {
    return sniffed;
  }
  if (is_mpeg_audio_frame(head)) return SniffedType{"audio/mpeg", "mp3"};
  return std::nullopt;
}

std::string content_type_of(std::string_view name, std::string_view head) {
  // The extension wins even when the bytes differ. For example, a.png holding JPEG bytes is served
  // as image/png.
  if (const auto type = type_by_extension(name, kByExtension)) return std::string(*type);
  // Only media is served by its bytes; other signatures (PDF, fonts) stay unnamed here.
  if (const auto sniffed = sniff_signature(head); sniffed && starts_with(sniffed->type, "image/")) {
    return std::string(sniffed->type);
  }
  if (const auto media = sniff_audio_video(head)) return std::string(media->type);
  return "application/octet-stream";
}

}  // namespace kavun::services::media
