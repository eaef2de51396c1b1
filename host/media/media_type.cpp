/*
 * Chooses a media file's Content-Type. The table of audio and video extensions is tried first, and
 * only paths it does not match fall back to the bundle's general lookup, which also sees the
 * file's leading bytes.
 */
#include "media/media_type.hpp"

#include <array>

#include "bundle/content_type.hpp"
#include "common/content_type.hpp"

namespace kavun::media {
namespace {

constexpr std::array<ExtensionType, 17> kMediaTypes = {{
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"mov", "video/quicktime"},
    {"webm", "video/webm"},
    {"mkv", "video/x-matroska"},
    {"ogv", "video/ogg"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"m4b", "audio/mp4"},
    {"aac", "audio/aac"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"flac", "audio/flac"},
    {"weba", "audio/webm"},
    {"mka", "audio/x-matroska"},
}};

}  // namespace

std::string media_type_for(const std::filesystem::path& path, std::string_view head) {
  // Example: "live.opus" gives "audio/ogg" from the table, whatever its bytes; "notes.txt" goes to
  // the fallback.
  if (const auto type = type_by_extension(path.string(), kMediaTypes)) return std::string(*type);
  return bundle::content_type_for(path.string(), head);
}

}  // namespace kavun::media
