#pragma once
// Maps the part of a request path after "/media/" to a file inside the media folder. Only
// plain relative names are accepted (no "." or ".." segments, no empty segments, no
// backslashes or NUL), and the resolved file, after following links, must still lie inside
// the folder, so neither a crafted path nor a link can reach anything else.
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace kavun::services::media {

enum class PathProblem { invalid, missing };

Result<std::filesystem::path, PathProblem> resolve_media_path(const std::filesystem::path& root,
                                                              std::string_view relative);

}  // namespace kavun::services::media
