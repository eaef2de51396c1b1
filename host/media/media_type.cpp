#include "media/media_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "bundle/content_type.hpp"

namespace kavun::media {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kMediaTypes = {{
    {".mp4", "video/mp4"},
    {".m4v", "video/mp4"},
    {".mov", "video/quicktime"},
    {".webm", "video/webm"},
    {".mkv", "video/x-matroska"},
    {".ogv", "video/ogg"},
    {".mp3", "audio/mpeg"},
    {".m4a", "audio/mp4"},
    {".m4b", "audio/mp4"},
    {".aac", "audio/aac"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".oga", "audio/ogg"},
    {".opus", "audio/ogg"},
    {".flac", "audio/flac"},
    {".weba", "audio/webm"},
    {".mka", "audio/x-matroska"},
}};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string media_type_for(const std::filesystem::path& path, std::string_view head) {
  const std::string extension = lower(path.extension().string());
  for (const auto& [known, type] : kMediaTypes) {
    if (extension == known) return std::string(type);
  }
  return bundle::content_type_for(path.string(), head);
}

}  // namespace kavun::media
