#pragma once
// Content types of media files: by file extension, else by the file's first bytes (image
// delivery addresses such as ".../<id>/public" carry no extension).
#include <string>
#include <string_view>

namespace kavun::services::media {

// The type for a file name and its first bytes; "application/octet-stream" when unknown.
std::string content_type_of(std::string_view name, std::string_view head);

// The type and file extension of known audio and video containers, sniffed from the first
// bytes; empty texts when the bytes are none of them.
struct SniffedType {
  std::string type;
  std::string extension;
};
SniffedType sniff_audio_video(std::string_view head);

}  // namespace kavun::services::media
