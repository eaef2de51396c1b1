/*
 * Checks the name by its text, then canonicalises the folder and the joined path so that links are
 * followed. The result is accepted only when it is a regular file strictly below the folder,
 * compared by whole path components.
 */
#include "media/media_path.hpp"

#include <algorithm>
#include <system_error>

namespace kavun::services::media {
namespace {

bool plain_relative_name(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  if (relative.find('\0') != std::string_view::npos) return false;
  if (relative.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The loop runs once more with start equal to size, so a trailing slash yields an empty last
  // segment: "a/" fails and "a/b" passes.
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    const auto segment = relative.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// True when path lies inside root (both already canonical), compared by whole components.
bool inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  // Equal paths fail, because the folder itself is not a file inside it.
  return p != path.end();
}

}  // namespace

Result<std::filesystem::path, PathProblem> resolve_media_path(const std::filesystem::path& root,
                                                              std::string_view relative) {
  if (!plain_relative_name(relative)) return fail(PathProblem::invalid);
  std::error_code error;
  const auto base = std::filesystem::canonical(root, error);
  if (error) return fail(PathProblem::missing);
  const auto file = std::filesystem::canonical(base / std::filesystem::path(relative), error);
  if (error) return fail(PathProblem::missing);
  // A name whose links lead out of the folder resolves without error but is refused here as
  // invalid.
  if (!inside(base, file)) return fail(PathProblem::invalid);
  if (!std::filesystem::is_regular_file(file, error)) return fail(PathProblem::missing);
  return file;
}

}  // namespace kavun::services::media
