#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kavun::media {

// The Content-Type of an audio or video file, by its extension; other files fall back to
// their leading bytes (`head`) and then to "application/octet-stream".
std::string media_type_for(const std::filesystem::path& path, std::string_view head);

}  // namespace kavun::media
