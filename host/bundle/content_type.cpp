#include "bundle/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <utility>

namespace kavun::bundle {
namespace {

struct Signature {
  std::string_view prefix;
  size_t offset;
  std::string_view type;
};

// Binary formats recognisable by their leading bytes.
constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1A\n", 0, "image/png"},
    Signature{"\xFF\xD8\xFF", 0, "image/jpeg"},
    Signature{"GIF87a", 0, "image/gif"},
    Signature{"GIF89a", 0, "image/gif"},
    Signature{"WEBP", 8, "image/webp"},
    Signature{"ID3", 0, "audio/mpeg"},
    Signature{"fLaC", 0, "audio/flac"},
    Signature{"OggS", 0, "audio/ogg"},
    Signature{"WAVE", 8, "audio/wav"},
    Signature{"ftypM4A", 4, "audio/mp4"},
    Signature{"ftyp", 4, "video/mp4"},
    Signature{"\x1A\x45\xDF\xA3", 0, "video/webm"},
    Signature{"%PDF-", 0, "application/pdf"},
    Signature{"wOFF", 0, "font/woff"},
    Signature{"wOF2", 0, "font/woff2"},
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kExtensions = {{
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
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kMediaExtensions = {{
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

std::string lower_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

std::string content_type_for(std::string_view path, std::string_view content) {
  for (const auto& signature : kSignatures) {
    if (content.size() >= signature.offset + signature.prefix.size() &&
        content.substr(signature.offset, signature.prefix.size()) == signature.prefix) {
      return std::string(signature.type);
    }
  }
  const std::string ext = lower_extension(path);
  using Table = std::span<const std::pair<std::string_view, std::string_view>>;
  for (const Table table : {Table(kExtensions), Table(kMediaExtensions)}) {
    for (const auto& [extension, type] : table) {
      if (ext == extension) return std::string(type);
    }
  }
  return "application/octet-stream";
}

}  // namespace kavun::bundle
