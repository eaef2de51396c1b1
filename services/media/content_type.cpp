#include "media/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kavun::services::media {
namespace {

bool starts_with(std::string_view text, std::string_view prefix, std::size_t at = 0) {
  return text.size() >= at + prefix.size() && text.substr(at, prefix.size()) == prefix;
}

std::string lower_extension(std::string_view name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string sniff_image(std::string_view head) {
  if (starts_with(head, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with(head, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with(head, "RIFF") && starts_with(head, "WEBP", 8)) return "image/webp";
  if (starts_with(head, "GIF8")) return "image/gif";
  return {};
}

}  // namespace

SniffedType sniff_audio_video(std::string_view head) {
  if (starts_with(head, "ID3")) return {"audio/mpeg", "mp3"};
  // An MPEG audio frame header: 11 set sync bits.
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
      (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0) {
    return {"audio/mpeg", "mp3"};
  }
  if (starts_with(head, "ftyp", 4)) {
    const bool audio_brand = starts_with(head, "M4A", 8) || starts_with(head, "M4B", 8);
    return audio_brand ? SniffedType{"audio/mp4", "m4a"} : SniffedType{"video/mp4", "mp4"};
  }
  if (starts_with(head, "RIFF") && starts_with(head, "WAVE", 8)) return {"audio/wav", "wav"};
  if (starts_with(head, "OggS")) return {"audio/ogg", "ogg"};
  if (starts_with(head, "fLaC")) return {"audio/flac", "flac"};
  if (starts_with(head, "\x1A\x45\xDF\xA3")) return {"video/webm", "webm"};
  return {};
}

std::string content_type_of(std::string_view name, std::string_view head) {
  static const std::array<std::pair<const char*, const char*>, 14> kByExtension = {{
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
  const auto extension = lower_extension(name);
  for (const auto& [known, type] : kByExtension) {
    if (extension == known) return type;
  }
  if (auto image = sniff_image(head); !image.empty()) return image;
  if (auto media = sniff_audio_video(head); !media.type.empty()) return media.type;
  return "application/octet-stream";
}

}  // namespace kavun::services::media
