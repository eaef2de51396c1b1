#include "bundle/content_type.hpp"

#include <array>

#include "common/content_type.hpp"

namespace kavun::bundle {
namespace {

constexpr std::array<ExtensionType, 11> kExtensions = {{
    {"css", "text/css"},
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"txt", "text/plain"},
    {"svg", "image/svg+xml"},
    {"ico", "image/vnd.microsoft.icon"},
    {"csv", "text/csv"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
}};

// Extensions of media files the "asset" handler serves from the disk. Tried after the
// table above, so the UI server's answers keep their exact set.
constexpr std::array<ExtensionType, 12> kMediaExtensions = {{
    {"mp3", "audio/mpeg"},
    {"flac", "audio/flac"},
    {"m4a", "audio/mp4"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"aac", "audio/aac"},
    {"webm", "video/webm"},
    {"mov", "video/quicktime"},
    {"m4v", "video/mp4"},
    {"mkv", "video/x-matroska"},
    {"png", "image/png"},
}};

}  // namespace

std::string content_type_for(std::string_view path, std::string_view content) {
  if (const auto sniffed = sniff_signature(content)) return std::string(sniffed->type);
  for (const std::span<const ExtensionType> table :
       {std::span<const ExtensionType>(kExtensions),
        std::span<const ExtensionType>(kMediaExtensions)}) {
    if (const auto type = type_by_extension(path, table)) return std::string(*type);
  }
  return "application/octet-stream";
}

}  // namespace kavun::bundle
