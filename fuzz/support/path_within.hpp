#pragma once
// The fuzz targets' own reading of "inside a folder", written differently from the code under
// test (a lexical relative path rather than a walk over components), so a fault shared by the
// two is less likely to hide.
#include <filesystem>
#include <optional>

namespace kavun::fuzz {

// `path` relative to `root` when it lies strictly below it (both canonical); nothing otherwise.
inline std::optional<std::filesystem::path> path_below(const std::filesystem::path& root,
                                                       const std::filesystem::path& path) {
  const auto relative = path.lexically_relative(root);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  return relative;
}

}  // namespace kavun::fuzz
