#pragma once
// Content types of media files: by file extension, else by the file's first bytes (image
// delivery addresses such as ".../<id>/public" carry no extension).
#include <optional>
#include <string>
#include <string_view>

#include "common/content_type.hpp"

namespace kavun::services::media {

// The type for a file name and its first bytes; "application/octet-stream" when unknown.
std::string content_type_of(std::string_view name, std::string_view head);

// The type and file extension of known audio and video containers, sniffed from the first
// bytes (an MPEG audio frame without a tag counts too); nothing when the bytes are none of them.
std::optional<SniffedType> sniff_audio_video(std::string_view head);

}  // namespace kavun::services::media
